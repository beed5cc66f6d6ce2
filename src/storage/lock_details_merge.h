#pragma once

#include "storage/field_merge.h"
#include "storage/lock_properties.h"

// The details the properties dialog edits, as named values for a merge with
// what another PC wrote meanwhile. The names are the file's keys.
NamedValues EditableDetails(const LockProperties &p);
// Puts merged values back.
void SetEditableDetails(LockProperties &p, const NamedValues &values);
// The caption of a detail in the properties dialog.
QString DetailCaption(const QString &name);
