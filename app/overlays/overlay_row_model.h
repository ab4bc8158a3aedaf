#pragma once

#include "platform/core/export.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QVariantList>

namespace gridhawk {

// A list of overlay rows (standings rows, track bubbles, tyre rows) for a QML Repeater. Each row
// is one value per role, in the order of the role names. setRows() changes only what differs: a
// row whose values are unchanged is not touched, and the Repeater keeps its delegates, so a feed
// of hundreds of records a second redraws just the rows that moved.
class GRIDHAWK_APP_EXPORT OverlayRowModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using Row = QVariantList;

    explicit OverlayRowModel(const QStringList& roles, QObject* parent = nullptr);

    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }
    // The value of `role` in row `index`; invalid outside the list.
    Q_INVOKABLE QVariant value(int index, const QString& role) const;
    void setRows(const QList<Row>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QStringList m_roles;
    QList<Row> m_rows;
};

}  // namespace gridhawk
