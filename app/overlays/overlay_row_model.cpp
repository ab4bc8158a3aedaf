/*
 * Keeps a flat list of rows for QML, each a QVariantList whose n-th value belongs to the n-th role
 * name and is served as role Qt::UserRole + n. setRows() compares the new list with the stored one
 * by position: equal rows are left alone, changed rows are replaced in place with a dataChanged
 * that names only the differing roles, and the tail is inserted or removed, so countChanged fires
 * only when the length moves.
 */
#include "app/overlays/overlay_row_model.h"

namespace gridhawk {

OverlayRowModel::OverlayRowModel(const QStringList& roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(roles)
{
}

QVariant OverlayRowModel::value(int index, const QString& role) const
{
    // A role name that is not in the list gives -1 and so an invalid value; QList::value also
    // gives an invalid QVariant when a row holds fewer values than there are roles.
    const qsizetype column = m_roles.indexOf(role);
    if (index < 0 || index >= m_rows.size() || column < 0)
        return {};
    return m_rows.at(index).value(column);
}

void OverlayRowModel::setRows(const QList<Row>& rows)
{
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = rows.size();
    // Rows are matched by index only: with 5 old rows and 3 new ones, rows 0 to 2 are compared and
    // updated in place, then rows 3 and 4 are removed.
    const qsizetype common = std::min(oldCount, newCount);
    for (qsizetype i = 0; i < common; ++i) {
        if (m_rows.at(i) == rows.at(i))
            continue;
        // Naming the changed roles lets a delegate re-evaluate only the bindings that read them.
        QList<int> changed;
        for (qsizetype c = 0; c < m_roles.size(); ++c)
            if (m_rows.at(i).value(c) != rows.at(i).value(c))
                changed << Qt::UserRole + static_cast<int>(c);
        m_rows[i] = rows.at(i);
        const QModelIndex at = index(static_cast<int>(i));
        Q_EMIT dataChanged(at, at, changed);
    }
    // At most one of the insert and remove branches runs, and each begin/end pair wraps the change
    // to m_rows so attached views see the count move at the right moment.
    if (newCount > oldCount) {
        beginInsertRows({}, static_cast<int>(oldCount), static_cast<int>(newCount - 1));
        m_rows.append(rows.mid(oldCount));
        endInsertRows();
    } else if (newCount < oldCount) {
        beginRemoveRows({}, static_cast<int>(newCount), static_cast<int>(oldCount - 1));
        m_rows.resize(newCount);
        endRemoveRows();
    }
    if (newCount != oldCount)
        Q_EMIT countChanged();
}

int OverlayRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant OverlayRowModel::data(const QModelIndex& index, int role) const
{
    // Roles below Qt::UserRole, such as Qt::DisplayRole, give a negative column and therefore an
    // invalid value.
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(column);
}

QHash<int, QByteArray> OverlayRowModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (qsizetype i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + static_cast<int>(i), m_roles.at(i).toUtf8());
    return names;
}

}  // namespace gridhawk
