#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>

class QTreeWidget;
class QTreeWidgetItem;

// The group index of a resource tree: one group item per group text under the root item, one sub-group
// item per (group, sub-group) under its group item, made on first use. Texts compare byte-wise; an empty
// group or sub-group text stands for "<no group>" or "<no subgroup>". The items belong to their tree widget,
// which deletes them; the index never does. GUI thread only.
class CEdResourceTreeGroups {
public:
    // Either may be null. Without a root item the group items are top-level items of the list view.
    CEdResourceTreeGroups(QTreeWidgetItem* root, QTreeWidget* listView) : m_Root(root), m_ListView(listView) {}

    void SetRootItem(QTreeWidgetItem* root) { m_Root = root; }
    QTreeWidgetItem* GetRootItem() const { return m_Root; }
    QTreeWidget* GetListView() const { return m_ListView; }

    // The sub-group item of the pair, made (with its group item) when missing. Throws std::logic_error when
    // a group item is needed while neither a root item nor a list view is set.
    QTreeWidgetItem* GetGroupItem(const std::string& group, const std::string& subGroup);

protected:
    // A new last child of `parent` (not null).
    static QTreeWidgetItem* NewChildItem(QTreeWidgetItem* parent);
    // A new top-level item of the list view. Throws std::logic_error without a list view.
    QTreeWidgetItem* NewTopLevelItem();

private:
    struct SGroup {
        QTreeWidgetItem* item = nullptr;
        std::map<std::string, QTreeWidgetItem*> subGroups;
    };

    QTreeWidgetItem* m_Root;
    QTreeWidget* m_ListView;
    std::map<std::string, SGroup> m_Groups;
};

// Game-database records of one type T (copy-constructible) in a list view, sorted into group and sub-group
// items, each record item paired with a copy of its record. The caller sets the record items' texts. The
// builder owns the copies; FindRecord answers a pointer to one, valid as long as the builder lives.
template <class T>
class TEdResourceTree : public CEdResourceTreeGroups {
public:
    using CEdResourceTreeGroups::CEdResourceTreeGroups;

    // A new item under the record's sub-group item.
    QTreeWidgetItem* AddRecord(const std::string& group, const std::string& subGroup, const T& record) {
        return Pair(NewChildItem(GetGroupItem(group, subGroup)), record);
    }
    // A new top-level item of the list view, outside every group. Throws std::logic_error without a list view.
    QTreeWidgetItem* AddRecord(const T& record) { return Pair(NewTopLevelItem(), record); }

    // The copy paired with a record item of this builder; null for any other item (root, groups,
    // sub-groups, items of other builders) and for null. Records are searched in the order added.
    const T* FindRecord(const QTreeWidgetItem* item) const {
        if (!item) return nullptr;
        for (const auto& [recordItem, record] : m_Records) {
            if (recordItem == item) return &record;
        }
        return nullptr;
    }

    size_t GetRecordCount() const { return m_Records.size(); }

private:
    QTreeWidgetItem* Pair(QTreeWidgetItem* item, const T& record) {
        m_Records.emplace_back(item, record);
        return item;
    }

    // A deque keeps the copies where FindRecord's answers point while records are added.
    std::deque<std::pair<QTreeWidgetItem*, T>> m_Records;
};
