/*
 * Implements one labelled form field and buildField, which makes one. setText cuts the text to the
 * character limit, validate stores and signals the validator's message, and save hands the trimmed
 * text to the save action when one is set. buildField supplies a "Required" check for non-empty
 * text when no validator is given.
 */
#include "app/account/form_field.h"

#include "platform/core/text_length.h"

namespace gridhawk {

FormField::FormField(const QString& label, SaveAction onSaved, const QString& keyboard, bool isPassword,
                     Validator validator, QObject* parent, int maxCharacters)
    : QObject(parent),
      m_label(label),
      m_keyboard(keyboard),
      m_isPassword(isPassword),
      m_maxCharacters(maxCharacters),
      m_validator(std::move(validator)),
      m_onSaved(std::move(onSaved))
{
}

void FormField::setText(const QString& text)
{
    // A limit of 0 or less keeps the text whole.
    const QString held = m_maxCharacters > 0 ? leftCharacters(text, m_maxCharacters) : text;
    if (m_text == held)
        return;
    m_text = held;
    Q_EMIT textChanged();
}

bool FormField::validate()
{
    const QString message = m_validator(m_text);
    // errorTextChanged fires only when the message actually changes.
    if (message != m_errorText) {
        m_errorText = message;
        Q_EMIT errorTextChanged();
    }
    // The text is valid only when the message is empty.
    return message.isEmpty();
}

void FormField::save() const
{
    if (m_onSaved)
        m_onSaved(m_text.trimmed());
}

FormField* buildField(QObject* parent, const QString& label, FormField::SaveAction onSaved, FieldOptions options)
{
    FormField::Validator validator = options.validator;
    if (!validator) {
        validator = [](const QString& text) {
            return text.isEmpty() ? QStringLiteral("Required") : QString();
        };
    }
    auto* field = new FormField(label, std::move(onSaved), options.keyboard, options.isPassword, std::move(validator), parent,
                                options.maxCharacters);
    // The initial value also goes through setText, so it is cut to the limit; it is set before the
    // caller receives the field, so no one sees that textChanged.
    if (options.initialValue)
        field->setText(*options.initialValue);
    return field;
}

}  // namespace gridhawk
