#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace gridhawk {

// One labelled text field of a form: its text as typed, the message of its last validation, and
// the action that receives its trimmed text when the form is saved.
class GRIDHAWK_APP_EXPORT FormField : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(QString keyboard READ keyboard CONSTANT)
    Q_PROPERTY(bool isPassword READ isPassword CONSTANT)
    Q_PROPERTY(int maxCharacters READ maxCharacters CONSTANT)
public:
    // Gives the message to show for a text, or empty text when the text is valid.
    using Validator = std::function<QString(const QString& text)>;
    using SaveAction = std::function<void(const QString& trimmedText)>;

    FormField(const QString& label, SaveAction onSaved, const QString& keyboard, bool isPassword,
              Validator validator, QObject* parent, int maxCharacters = 0);

    QString label() const { return m_label; }
    QString text() const { return m_text; }
    // Keeps the first maxCharacters characters (as users count them) of `text`.
    void setText(const QString& text);
    QString errorText() const { return m_errorText; }
    QString keyboard() const { return m_keyboard; }
    bool isPassword() const { return m_isPassword; }
    // The most characters the field holds; 0: no limit.
    int maxCharacters() const { return m_maxCharacters; }

    // Shows the validator's message (or clears it); true when the text is valid.
    bool validate();
    void save() const;

Q_SIGNALS:
    void textChanged();
    void errorTextChanged();

private:
    QString m_label;
    QString m_text;
    QString m_errorText;
    QString m_keyboard;
    bool m_isPassword = false;
    int m_maxCharacters = 0;
    Validator m_validator;
    SaveAction m_onSaved;
};

struct FieldOptions {
    QString keyboard = QStringLiteral("text");  // "text" or "email"
    bool isPassword = false;
    FormField::Validator validator;  // none: the text must not be empty ("Required")
    std::optional<QString> initialValue;
    int maxCharacters = 0;  // 0: no limit
};

// Builds one form field. Without a validator a field is valid when its text is not empty; a text
// of blanks passes and is saved as empty text.
GRIDHAWK_APP_EXPORT FormField* buildField(QObject* parent, const QString& label, FormField::SaveAction onSaved,
                                          FieldOptions options = {});

}  // namespace gridhawk
