#pragma once
#include <QHash>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace tsn {

class MediaBrowserModel;
struct DeviceSizeGroup;

// The shown language's library as lists: one card per device group, split into size
// groups, each with its header ("3/7 ausgewählt", "Alle auswählen", "Alle abwählen") and
// one row per image with its badge, name, pixel size, slot and a transparency warning;
// a line on the panoramas above. A click on an image's badge selects or deselects it (in
// selection mode: marks it). The browser rebuilds the lists whenever the scan changes;
// badges and counts follow the selection and the marks in place. GUI thread only; the
// browser must outlive the view.
class LibraryOverview : public QWidget {
    Q_OBJECT
public:
    explicit LibraryOverview(MediaBrowserModel &browser, QWidget *parent = nullptr);

    // The badge button of an image, by file name; null when it is not shown.
    QAbstractButton *badge(const QString &name) const { return m_badges.value(name); }
    // The buttons of the size group with that key: "Alle auswählen" (true) or "Alle
    // abwählen"; null when there is no such group.
    QAbstractButton *groupButton(const QString &groupKey, bool select) const;
    // The "n/m ausgewählt" text of a size group; empty when there is no such group.
    QString groupCountText(const QString &groupKey) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Group {
        QString key;
        QStringList names;
        QLabel *count = nullptr;
        QAbstractButton *selectAll = nullptr;
        QAbstractButton *deselectAll = nullptr;
    };
    QWidget *sizeGroupSection(const DeviceSizeGroup &group);
    // Badges and group counts from the selection or the marks.
    void refreshSelection();

    MediaBrowserModel &m_browser;
    QHash<QString, QAbstractButton *> m_badges;
    QList<Group> m_groups;
};

} // namespace tsn
