#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace gridhawk {

// What the marketplace's listing form and the paint form share: the chosen category, up to six
// picked images (read as pictures, scaled to fit 1920 x 1920 and re-encoded as JPEG at quality 85
// into a private folder), and the submission that checks the form, uploads the images one after
// another and writes the one document.
class GRIDHAWK_APP_EXPORT CommunityFormState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QList<QUrl> imageSources READ imageSources NOTIFY imagesChanged)
    Q_PROPERTY(int imageCount READ imageCount NOTIFY imagesChanged)
    Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(bool isSubmitted READ isSubmitted NOTIFY isSubmittingChanged)
public:
    static constexpr int kMaxImages = 6;

    explicit CommunityFormState(const QStringList& uploadCategories, QObject* parent = nullptr);
    ~CommunityFormState() override;

    QStringList categories() const { return m_categories; }
    QString category() const { return m_category; }
    void setCategory(const QString& category);
    QStringList selectedImages() const { return m_images; }
    QList<QUrl> imageSources() const;
    int imageCount() const { return static_cast<int>(m_images.size()); }
    bool picking() const { return m_picking; }
    bool isSubmitting() const { return m_isSubmitting; }
    // The document was written: the form is done and takes no second submission.
    bool isSubmitted() const { return m_submitted; }

    QCoro::Task<> pickImagesTask();
    // True when the document was written. Refused (false, nothing written) while a submission
    // runs and once one has succeeded: one form stores at most one document.
    QCoro::Task<bool> submitTask();

    Q_INVOKABLE void pickImages();
    Q_INVOKABLE void removeImage(int index);
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void categoryChanged();
    void imagesChanged();
    void pickingChanged();
    void isSubmittingChanged();
    void fieldsChanged();
    void notify(const QString& text);
    // The submission succeeded: the dialog closes.
    void submitted(const QString& docId);

protected:
    // The message of the first failed check, or "".
    virtual QString checkMessage() const = 0;
    virtual QString collection() const = 0;
    virtual QVariantMap makeDocument(const QString& uid, const QVariantList& imageUrls) const = 0;
    virtual QString successText() const = 0;
    virtual QString failureText() const = 0;
    virtual QString consolePrefix() const = 0;

    // Sets one of the form's texts; `fieldsChanged` only when it changed.
    void setField(QString& field, const QString& text);
    // The fields every community item has: the owner, the title and description (trimmed), the
    // category, the image addresses and the server's time of writing.
    QVariantMap itemDocument(const QString& uid, const QString& title, const QString& description,
                             const QVariantList& imageUrls) const;

private:
    void setIsSubmitting(bool submitting);
    void setPicking(bool picking);

    QStringList m_categories;
    QString m_category;
    QStringList m_images;
    bool m_picking = false;
    bool m_isSubmitting = false;
    bool m_submitted = false;
    int m_pickGeneration = 0;
    std::unique_ptr<QTemporaryDir> m_folder;
};

}  // namespace gridhawk
