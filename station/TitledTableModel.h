#pragma once
// A table model whose column titles the screens set (setHeaderData), as the grids of the
// station show translated titles over their columns.

#include <QAbstractTableModel>
#include <QStringList>

namespace oxlet {

class TTitledTableModel : public QAbstractTableModel {
public:
    TTitledTableModel(QStringList titles, QObject* parent) : QAbstractTableModel(parent), titles_(std::move(titles)) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles_.size())
            return titles_.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= titles_.size()
            || (role != Qt::EditRole && role != Qt::DisplayRole))
            return false;
        titles_[section] = value.toString();
        emit headerDataChanged(orientation, section, section);
        return true;
    }

    // The titles of the first columns, one per text; texts beyond the columns are left out.
    void SetTitles(const QStringList& titles)
    {
        for (int i = 0; i < titles.size() && i < columnCount(); ++i)
            setHeaderData(i, Qt::Horizontal, titles.at(i));
    }

private:
    QStringList titles_;
};

} // namespace oxlet
