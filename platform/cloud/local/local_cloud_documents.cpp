/*
 * Stores documents as JSON rows in the SQLite `documents` table and serves the documents service
 * from them. A write reads the stored document inside one transaction, applies each requested
 * field or transform, passes the result to the write rules, checks its size and upserts it; only
 * after the commit does it tell the back end which collection changed. Reads and queries run the
 * read check on every returned document and hand back only its visible data. Watches wrap a query
 * or a get in a LocalCloudStream, which the back end evaluates again after changes and which emits
 * only when the result differs.
 */
#include "platform/cloud/local/local_cloud_documents.h"

#include "platform/cloud/local/local_access_rules.h"
#include "platform/cloud/local/local_cloud_backend.h"
#include "platform/cloud/local/local_cloud_storage.h"
#include "platform/cloud/local/local_value_codec.h"

#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace gridhawk::cloud::local {

namespace {

// No document the program writes comes near 1 MiB; the shared server keeps the same bound.
constexpr qsizetype kMaxDocumentBytes = 1024 * 1024;

QString parentOf(const QStringList& document)
{
    // All segments but the last, joined: "users/u1/posts/p1" gives "users/u1/posts", the
    // collection key used for rows and for stream matching.
    return document.mid(0, document.size() - 1).join(QLatin1Char('/'));
}

[[noreturn]] void databaseFailure(const QSqlQuery& query)
{
    throw CloudError(QStringLiteral("unavailable: the local database failed: %1").arg(query.lastError().text()));
}

void exec(QSqlQuery& query)
{
    if (!query.exec())
        databaseFailure(query);
}

// A top-level field as a JSON path for SQLite; the name travels as a bound value, never as SQL.
QString jsonPath(const QString& field)
{
    // A quote or backslash would end or escape the quoted member name; the back end also puts this
    // path into SQL as a literal, so these checks are what keep that quoting sound.
    if (field.isEmpty() || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\\')))
        throw CloudError(QStringLiteral("invalid-argument: \"%1\" is not a usable field name").arg(field));
    for (QChar c : field) {
        if (c.category() == QChar::Other_Control)
            throw CloudError(QStringLiteral("invalid-argument: a field name holds a control character"));
    }
    requireWellFormed(field, QStringLiteral("a field name"));
    // Filters and orders name a field as the app wrote it; the store keeps "$" names escaped.
    return QStringLiteral("$.\"%1\"").arg(storedFieldName(field));
}

// Generated ids: 20 characters of letters and digits, as the hosted service makes them.
QString generatedId()
{
    // sizeof counts the terminating NUL, so the bound below is the 62 letters and digits.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 20; ++i)
        id.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    return id;
}

QVariant incremented(const QVariant& current, const QVariant& step, const QString& field)
{
    // A missing field, text or any other kind is not incremented; the step simply becomes the
    // value, so incrementing an absent "count" by 2 stores 2.
    const bool currentNumeric = current.metaType().id() == QMetaType::LongLong || current.metaType().id() == QMetaType::Double;
    if (!currentNumeric)
        return step;
    if (current.metaType().id() == QMetaType::LongLong && step.metaType().id() == QMetaType::LongLong) {
        qint64 sum = 0;
        // Two integers stay integers, with a checked add: the maximum 64-bit value plus 1 throws
        // instead of wrapping.
        if (__builtin_add_overflow(current.toLongLong(), step.toLongLong(), &sum))
            throw CloudError(QStringLiteral("invalid-argument: incrementing \"%1\" leaves the 64-bit integer range").arg(field));
        return QVariant::fromValue<qint64>(sum);
    }
    // Any real on either side makes the sum a real, e.g. 5 plus 2.5 gives 7.5.
    const double sum = current.toDouble() + step.toDouble();
    if (!std::isfinite(sum))
        throw CloudError(QStringLiteral("invalid-argument: incrementing \"%1\" leaves the range of reals").arg(field));
    return QVariant(sum);
}

QVariantList arrayOf(const QVariant& value)
{
    // A missing field or one of another kind counts as an empty array, so a union on a text field
    // replaces it with the operand's elements.
    return value.metaType().id() == QMetaType::QVariantList ? value.toList() : QVariantList{};
}

bool containsValue(const QVariantList& list, const QVariant& value)
{
    for (const QVariant& element : list) {
        if (sameValue(element, value))
            return true;
    }
    return false;
}

// Applies one requested field (plain value or field value) to `document`.
void applyField(QVariantMap& document, const QString& field, const QVariant& requested, qint64 nowMs)
{
    const auto transform = FieldValue::from(requested);
    // Plain values are normalised and simply replace the field.
    if (!transform) {
        document.insert(field, normaliseValue(requested, field));
        return;
    }
    switch (transform->kind) {
    case FieldValue::Kind::ServerTimestamp:
        // nowMs is read once per write, so every server timestamp in one write gets the same
        // instant.
        document.insert(field, QDateTime::fromMSecsSinceEpoch(nowMs));
        break;
    case FieldValue::Kind::Increment:
        // The document holds the stored fields only for merge and update; in a set or create it
        // starts empty, so the increment yields the step itself.
        document.insert(field, incremented(document.value(field), normaliseValue(transform->operand, field), field));
        break;
    case FieldValue::Kind::ArrayUnion: {
        // Existing order is kept and only new elements are appended; since the list grows as it
        // goes, duplicates inside the operand collapse too: [1,2] with [2,3,3] gives [1,2,3].
        QVariantList list = arrayOf(document.value(field));
        for (const QVariant& element : normaliseValue(transform->operand, field).toList()) {
            if (!containsValue(list, element))
                list.append(element);
        }
        document.insert(field, list);
        break;
    }
    case FieldValue::Kind::ArrayRemove: {
        // Every occurrence of a listed element goes: [1,2,1,3] without [1] gives [2,3].
        const QVariantList removed = normaliseValue(transform->operand, field).toList();
        QVariantList list;
        for (const QVariant& element : arrayOf(document.value(field))) {
            if (!containsValue(removed, element))
                list.append(element);
        }
        document.insert(field, list);
        break;
    }
    case FieldValue::Kind::Delete:
        document.remove(field);
        break;
    }
}

void checkFieldNames(const QVariantMap& data)
{
    // Called only for jsonPath's checks, so a bad field name fails before the transaction reads
    // anything.
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        jsonPath(it.key());
}

bool sameSnapshots(const QList<DocumentSnapshot>& a, const QList<DocumentSnapshot>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Compared in order, by path, existence and encoded data; a reordered but otherwise equal
        // result counts as different.
        if (a[i].path != b[i].path || a[i].exists != b[i].exists || encodeDocument(a[i].data) != encodeDocument(b[i].data))
            return false;
    }
    return true;
}

// Equality on one field, kind for kind: a text never matches a number, true never matches 1.
QString whereClause(const QVariant& value, QVariantList& bindings, const QString& path)
{
    // Normalised first so the switch below sees the same kinds the stored data was written with.
    const QVariant v = normaliseValue(value, QStringLiteral("where"));
    if (isNullValue(v)) {
        // Matches only a field stored as null; a missing field has no JSON type and does not
        // match.
        bindings << path;
        return QStringLiteral("json_type(data, ?) = 'null'");
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        bindings << path;
        return v.toBool() ? QStringLiteral("json_type(data, ?) = 'true'") : QStringLiteral("json_type(data, ?) = 'false'");
    case QMetaType::LongLong:
    case QMetaType::Double:
        // Bindings are appended in the order of the placeholders in the returned text; integer and
        // real compare by value, so 1 matches 1.0.
        bindings << path << path << v;
        return QStringLiteral("json_type(data, ?) IN ('integer', 'real') AND json_extract(data, ?) = ?");
    case QMetaType::QString:
        bindings << path << path << v;
        return QStringLiteral("json_type(data, ?) = 'text' AND json_extract(data, ?) = ?");
    case QMetaType::QDateTime:
        // Timestamps are stored as an object with a "$ts" member of milliseconds, so equality
        // compares those milliseconds.
        bindings << path + QStringLiteral(".\"$ts\"") << QVariant::fromValue<qint64>(v.toDateTime().toMSecsSinceEpoch());
        return QStringLiteral("json_extract(data, ?) = ?");
    default:
        // Lists, maps and other kinds are compared as JSON against their encoded form.
        bindings << path << QString::fromStdString(encodeValue(v).dump());
        return QStringLiteral("json_extract(data, ?) = json(?)");
    }
}

const LocalCloudDocuments& alive(const QPointer<LocalCloudDocuments>& documents)
{
    // Lets a stream that outlives the documents service fail with an error instead of reaching
    // into a deleted object.
    if (!documents)
        throw CloudError(QStringLiteral("unavailable: the cloud back end has been shut down"));
    return *documents;
}

}  // namespace

LocalCloudStream::LocalCloudStream(QString collectionPath, std::function<QList<DocumentSnapshot>()> evaluate, QObject* parent)
    : CloudStream(parent), m_collectionPath(std::move(collectionPath)), m_evaluate(std::move(evaluate))
{
}

void LocalCloudStream::evaluate()
{
    // A failed stream stays failed: it is never evaluated again and emits failed only once.
    if (m_failed)
        return;
    QList<DocumentSnapshot> result;
    try {
        result = m_evaluate();
    } catch (const std::exception& error) {
        m_failed = true;
        Q_EMIT failed(QString::fromUtf8(error.what()));
        return;
    }
    // m_last is empty until the first evaluation, so the first result is always emitted, even an
    // empty one; later identical results are suppressed.
    if (m_last && sameSnapshots(*m_last, result))
        return;
    m_last = result;
    Q_EMIT changed(result);
}

LocalCloudDocuments::LocalCloudDocuments(LocalCloudBackend& backend) : CloudDocuments(&backend), m_backend(backend) {}

// Raw read with no access check; used inside write transactions and as the rules' lookup of other
// documents.
std::optional<QVariantMap> LocalCloudDocuments::stored(const QString& path) const
{
    QSqlQuery query(m_backend.database());
    query.prepare(QStringLiteral("SELECT data FROM documents WHERE path = ?"));
    query.addBindValue(path);
    exec(query);
    if (!query.next())
        return std::nullopt;
    return decodeDocument(query.value(0).toString());
}

DocumentSnapshot LocalCloudDocuments::getNow(const QString& documentPath) const
{
    m_backend.requireOpen();
    const QStringList segments = documentSegments(documentPath);
    DocumentSnapshot snapshot;
    snapshot.id = segments.last();
    snapshot.path = segments.join(QLatin1Char('/'));
    const std::optional<QVariantMap> data = stored(snapshot.path);
    // The read check runs even when no document is stored, with nullopt as its data.
    const ReadView view = checkDocumentRead(segments, m_backend.caller(), data);
    if (data) {
        snapshot.exists = true;
        snapshot.data = visibleData(view, *data);
    }
    return snapshot;
}

QList<DocumentSnapshot> LocalCloudDocuments::queryNow(const Query& q) const
{
    m_backend.requireOpen();
    const QStringList collection = collectionSegments(q.collectionPath);
    const Caller caller = m_backend.caller();
    // Access is checked before any SQL is built, with the where and order fields the query names.
    checkQuery(collection, caller, q.whereField, q.orderByDescending);
    if (q.limit < 0)
        throw CloudError(QStringLiteral("invalid-argument: a query limit cannot be negative"));

    // A limit of 0 adds no LIMIT clause, so it returns every match.
    QString sql = QStringLiteral("SELECT path, id, data FROM documents WHERE collection = ?");
    QVariantList bindings{collection.join(QLatin1Char('/'))};
    if (!q.whereField.isEmpty())
        sql += QStringLiteral(" AND ") + whereClause(q.whereEquals, bindings, jsonPath(q.whereField));
    if (!q.orderByDescending.isEmpty()) {
        const QString path = jsonPath(q.orderByDescending);
        const QString key = m_backend.orderKeyFor(path);
        // The key expression carries its path as literals, so the placeholder added here comes
        // after the where bindings. Documents without the order field are left out, and equal keys
        // are ordered by id, descending.
        sql += QStringLiteral(" AND json_type(data, ?) IS NOT NULL ORDER BY %1 DESC, id DESC").arg(key);
        bindings << path;
    } else {
        sql += QStringLiteral(" ORDER BY id ASC");
    }
    if (q.limit > 0) {
        sql += QStringLiteral(" LIMIT ?");
        bindings << q.limit;
    }
    QSqlQuery query(m_backend.database());
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& binding : bindings)
        query.addBindValue(binding);
    exec(query);
    QList<DocumentSnapshot> result;
    while (query.next()) {
        DocumentSnapshot snapshot;
        snapshot.path = query.value(0).toString();
        snapshot.id = query.value(1).toString();
        snapshot.exists = true;
        const QVariantMap data = decodeDocument(query.value(2).toString());
        // Each row passes the read check again, since visible data can differ per document.
        const ReadView view = checkDocumentRead(documentSegments(snapshot.path), caller, data);
        snapshot.data = visibleData(view, data);
        result.append(snapshot);
    }
    return result;
}

void LocalCloudDocuments::write(const QString& documentPath, const QVariantMap& data, Mode mode, bool checkRules)
{
    m_backend.requireOpen();
    const QStringList segments = documentSegments(documentPath);
    const QString path = segments.join(QLatin1Char('/'));
    // nowMs is taken before the transaction and shared by every transform and the rules request.
    checkFieldNames(data);
    const qint64 nowMs = m_backend.clock().nowMs();
    m_backend.inTransaction([&] {
        const std::optional<QVariantMap> before = stored(path);
        if (mode == Mode::Update && !before)
            throw CloudError(QStringLiteral("not-found: no document to update at %1").arg(path));
        if (mode == Mode::Create && before)
            throw CloudError(QStringLiteral("already-exists: a document exists at %1").arg(path));
        // Update and merge start from the stored fields; set and create start empty. With
        // {a:1,b:2} stored and b incremented by 3, a merge stores {a:1,b:5}, a set stores {b:3}.
        QVariantMap after = (mode == Mode::Merge || mode == Mode::Update) && before ? *before : QVariantMap{};
        for (auto it = data.cbegin(); it != data.cend(); ++it)
            applyField(after, it.key(), it.value(), nowMs);
        // Only seedDocument passes false; every other write goes through the rules with both the
        // raw request and the computed result.
        if (checkRules) {
            WriteRequest request;
            request.operation = mode == Mode::Update ? WriteRequest::Operation::Update
                                : mode == Mode::Create ? WriteRequest::Operation::Add
                                                       : WriteRequest::Operation::Set;
            request.merge = mode == Mode::Merge;
            request.document = segments;
            request.caller = m_backend.caller();
            request.requested = data;
            request.before = before;
            request.after = after;
            request.nowMs = nowMs;
            // Lookups run inside the same transaction, so rules see the data as this write finds
            // it.
            request.lookup = [this](const QString& other) { return stored(other); };
            request.isOwnStorageAddress = [dir = m_backend.storageDir()](const QString& address) {
                return LocalCloudStorage::isOwnAddress(dir, address);
            };
            checkWrite(request);
        }
        const QString encoded = encodeDocument(after);
        // The bound is on UTF-8 bytes of the document after all transforms.
        if (encoded.toUtf8().size() > kMaxDocumentBytes)
            throw CloudError(QStringLiteral("invalid-argument: the document at %1 would be larger than 1 MiB").arg(path));
        QSqlQuery query(m_backend.database());
        // Path fixes collection and id, so an existing row only needs its data replaced.
        query.prepare(QStringLiteral("INSERT INTO documents (path, collection, id, data) VALUES (?, ?, ?, ?)"
                                     " ON CONFLICT(path) DO UPDATE SET data = excluded.data"));
        query.addBindValue(path);
        query.addBindValue(parentOf(segments));
        query.addBindValue(segments.last());
        query.addBindValue(encoded);
        exec(query);
    });
    // Reached only after the commit; a throw anywhere above skips the notification.
    m_backend.collectionChanged(parentOf(segments));
}

void LocalCloudDocuments::removeNow(const QString& documentPath)
{
    m_backend.requireOpen();
    const QStringList segments = documentSegments(documentPath);
    const QString path = segments.join(QLatin1Char('/'));
    m_backend.inTransaction([&] {
        WriteRequest request;
        request.operation = WriteRequest::Operation::Delete;
        request.document = segments;
        request.caller = m_backend.caller();
        // A missing document still goes through the rules, with nullopt as its former data;
        // deleting it changes nothing but still notifies streams.
        request.before = stored(path);
        request.nowMs = m_backend.clock().nowMs();
        request.lookup = [this](const QString& other) { return stored(other); };
        checkWrite(request);
        QSqlQuery query(m_backend.database());
        query.prepare(QStringLiteral("DELETE FROM documents WHERE path = ?"));
        query.addBindValue(path);
        exec(query);
    });
    m_backend.collectionChanged(parentOf(segments));
}

QCoro::Task<DocumentSnapshot> LocalCloudDocuments::get(const QString& documentPath)
{
    // No suspension point: the whole read happens within this call.
    co_return getNow(documentPath);
}

QCoro::Task<> LocalCloudDocuments::set(const QString& documentPath, const QVariantMap& data, bool merge)
{
    write(documentPath, data, merge ? Mode::Merge : Mode::Set);
    co_return;
}

QCoro::Task<> LocalCloudDocuments::update(const QString& documentPath, const QVariantMap& data)
{
    write(documentPath, data, Mode::Update);
    co_return;
}

QCoro::Task<> LocalCloudDocuments::remove(const QString& documentPath)
{
    removeNow(documentPath);
    co_return;
}

QCoro::Task<QString> LocalCloudDocuments::add(const QString& collectionPath, const QVariantMap& data)
{
    const QStringList collection = collectionSegments(collectionPath);
    // Written in create mode, so a clashing id fails with already-exists instead of overwriting a
    // document.
    const QString id = generatedId();
    write(collection.join(QLatin1Char('/')) + QLatin1Char('/') + id, data, Mode::Create);
    co_return id;
}

QCoro::Task<QList<DocumentSnapshot>> LocalCloudDocuments::query(const Query& query)
{
    co_return queryNow(query);
}

CloudStream* LocalCloudDocuments::watchQuery(const Query& query, QObject* parent)
{
    // A malformed path fails the stream (on the event loop) rather than the call.
    QString collection = query.collectionPath;
    try {
        // The normalised path must equal the collection key the writes report, or the stream would
        // never be evaluated again; when it is malformed, queryNow throws the same error at the
        // first evaluation.
        collection = collectionSegments(query.collectionPath).join(QLatin1Char('/'));
    } catch (const CloudError&) {
    }
    // The stream may outlive the back end (its parent is the caller's); it then fails instead of
    // reaching into a deleted object.
    QPointer<LocalCloudDocuments> self(this);
    // The query is captured by value, so each evaluation runs the query as it was when the watch
    // began.
    auto* stream = new LocalCloudStream(collection, [self, query] { return alive(self).queryNow(query); }, parent);
    m_backend.addStream(stream);
    return stream;
}

CloudStream* LocalCloudDocuments::watchDocument(const QString& documentPath, QObject* parent)
{
    QString collection;
    try {
        // Left empty on a malformed path; getNow then throws at the first evaluation.
        collection = parentOf(documentSegments(documentPath));
    } catch (const CloudError&) {
    }
    QPointer<LocalCloudDocuments> self(this);
    auto* stream = new LocalCloudStream(
        collection, [self, documentPath] { return QList<DocumentSnapshot>{alive(self).getNow(documentPath)}; }, parent);
    m_backend.addStream(stream);
    return stream;
}

}  // namespace gridhawk::cloud::local
