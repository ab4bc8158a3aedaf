#pragma once

#include "app/shell/dashboard/gif_service.h"
#include "app/shell/dashboard/world_chat.h"
#include "app/shell/expiring_notice.h"
#include "platform/cloud/cloud.h"
#include "platform/core/export.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>

namespace gridhawk {


// The rows of the world chat, newest first.
class GRIDHAWK_APP_EXPORT WorldChatMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, MessageRole, UsernameRole, TimeRole, OwnRole, AvatarRole, AttachmentRole, AttachmentUrlRole };
    struct Row {
        QString id;
        QString userId;
        QString message;
        QString username;
        QString timeText;
        bool own = false;
        QString avatar;
        QString attachment;  // "", "image", "pdf" or "text"
        QString attachmentUrl;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<Row> rows);
    void setAvatar(const QString& userId, const QString& avatar);
    const QList<Row>& rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};

// The dashboard's world chat card: one room for every user, shown live, newest first.
class GRIDHAWK_APP_EXPORT WorldChatCardState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* messages READ messages CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString listError READ listError NOTIFY listChanged)
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    // A message or an attachment is on its way.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(QVariantList gifItems READ gifItems NOTIFY gifChanged)
    Q_PROPERTY(bool gifLoading READ gifLoading NOTIFY gifChanged)
    Q_PROPERTY(QString gifError READ gifError NOTIFY gifChanged)
public:
    static constexpr int kNoticeMs = 2000;

    explicit WorldChatCardState(QObject* parent = nullptr);

    QAbstractItemModel* messages() { return &m_model; }
    const WorldChatMessageModel& model() const { return m_model; }
    bool loading() const { return m_loading; }
    QString listError() const { return m_listError; }
    QString input() const { return m_input; }
    void setInput(const QString& text);
    bool signedIn() const { return !m_uid.isEmpty(); }
    bool busy() const { return m_busy > 0; }
    QString noticeText() const { return m_notice.text(); }
    QVariantList gifItems() const { return m_gifItems; }
    bool gifLoading() const { return m_gifLoading; }
    QString gifError() const { return m_gifError; }
    // How many author documents the card has read (each author once).
    int authorReads() const { return m_authorReads; }

    // Stores one message; false when nothing was stored (the reason is shown).
    QCoro::Task<bool> sendMessage(QString text, QString gifUrl = {});
    QCoro::Task<> sendPressedTask();
    QCoro::Task<> enterPressedTask();
    QCoro::Task<> pickGifTask(QString gifUrl);
    QCoro::Task<> attachTask();
    QCoro::Task<> deleteMessageTask(QString id);
    QCoro::Task<> loadGifsTask(int kind, QString query);

    // Starts the live list and follows the signed-in user.
    Q_INVOKABLE void start();
    // The refresh icon: the live list again from scratch.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void sendPressed();
    Q_INVOKABLE void enterPressed();
    Q_INVOKABLE void pickGif(const QString& gifUrl);
    Q_INVOKABLE void attach();
    Q_INVOKABLE void deleteMessage(const QString& id);
    // `kind`: 0 GIFs, 1 stickers, 2 emoji; trending when `query` is blank.
    Q_INVOKABLE void loadGifs(int kind, const QString& query);
    Q_INVOKABLE void openPdf(const QString& address);
    // The login dialog's "Create Account".
    Q_INVOKABLE void createAccount();

Q_SIGNALS:
    void listChanged();
    void inputChanged();
    void signedInChanged();
    void busyChanged();
    void noticeChanged();
    void gifChanged();
    void loginRequired();

private:
    void watchList();
    void showRows(const QList<cloud::DocumentSnapshot>& documents);
    void readAuthor(const QString& userId);
    void forgetAuthorsNotIn(const QList<cloud::DocumentSnapshot>& documents);
    void setSignedInUser(const QString& uid);
    void showNotice(const QString& text);
    // Clears the input once `sent` is stored, unless the user has typed something else since.
    void clearInputIfStill(const QString& sent);
    world_chat::TrustedSources trustedSources() const;
    void beginBusy();
    void endBusy();
    // One message from the input row at a time (send icon, Enter, a picked GIF, an attachment):
    // false, and nothing begins, while one is on its way.
    bool beginComposing();
    void endComposing();
    QCoro::Task<> attachPicked();

    WorldChatMessageModel m_model;
    QPointer<cloud::CloudStream> m_stream;
    QList<cloud::DocumentSnapshot> m_documents;
    bool m_loading = true;
    QString m_listError;
    QString m_input;
    QString m_uid;
    int m_busy = 0;
    bool m_composing = false;
    ExpiringNotice m_notice;
    QHash<QString, QString> m_avatars;  // author uid -> avatar ("" for the fallback)
    QHash<QString, QPointer<cloud::CloudStream>> m_authorStreams;  // author uid -> live user document
    int m_authorReads = 0;
    QNetworkAccessManager m_network;
    QVariantList m_gifItems;
    bool m_gifLoading = false;
    QString m_gifError;
    quint64 m_gifGeneration = 0;
    bool m_started = false;
};

}  // namespace gridhawk
