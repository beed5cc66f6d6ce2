#include "storage/gui_identifier_box.h"

#include "storage/typed_identifier.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class TypedIdentifierValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override
    {
        const QString fitted = FitTypedIdentifier(input, &pos);
        if (fitted != input)
            input = fitted;
        return Acceptable;
    }
};

} // namespace

void MakeIdentifierBox(QLineEdit *box)
{
    // No length limit of the box's own: it would cut a pasted text before the
    // blanks around it are gone.
    box->setMaxLength(32767);
    box->setValidator(new TypedIdentifierValidator(box));
}
