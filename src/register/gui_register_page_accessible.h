#pragma once

#include "register/register_page_reading.h"

#include <QAccessibleWidget>

class RegisterPageView;

// The register page for screen readers: a list whose items are the lines the
// page shows, each named by its text as shown and described by what its
// colour means. The items follow the page as it moves.
class RegisterPageAccessible : public QAccessibleWidget {
public:
    explicit RegisterPageAccessible(RegisterPageView *view);
    ~RegisterPageAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    // The shown line at index, or nullptr past the last.
    const PageLineReading *line(int index) const;
    // Where the line at index is drawn, in screen coordinates.
    QRect lineRect(int index) const;

private:
    RegisterPageView *view() const;
    const QList<PageLineReading> &lines() const;

    mutable QList<PageLineReading> lines_;
    mutable int linesOfPage_ = -1; // the page the lines were read from
    mutable QList<QAccessible::Id> items_;
};

// Gives a RegisterPageView its accessible interface; installed once.
QAccessibleInterface *RegisterPageAccessibleFactory(const QString &className, QObject *object);
