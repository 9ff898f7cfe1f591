#pragma once
#include "app/agent/AgentConversationListing.h"
#include "app/kit/SheetDialog.h"

#include <QLocale>
#include <functional>

class QStackedWidget;
class QVBoxLayout;

namespace tsn {

// The sheet in which the user picks one of a project's stored agent conversations to
// continue it. Shown with open(), it loads the listing of `cwd` once and shows the
// conversations newest first, live ones marked; when there are none it shows the
// transcript folders it searched. Choosing a row calls `onPick` once with that
// conversation and then closes the sheet; Escape and "Schließen" only close it,
// also while it loads. Deletes itself when closed; a load still running is dropped.
// GUI thread only.
class AgentConversationPickerSheet : public SheetDialog {
    Q_OBJECT
public:
    using Loader = std::function<QFuture<AgentConversationListing>(const QString &cwd)>;

    AgentConversationPickerSheet(const QString &cwd, std::function<void(const AgentConversation &)> onPick,
                                 QWidget *parent, Loader loader = {});

    const std::optional<AgentConversationListing> &listing() const { return m_listing; }

    // A conversation's title as a row shows it: on one line, without the controls that
    // turn the direction of text (U+202A–U+202E, U+2066–U+2069), which a transcript or a
    // session name could carry to make a title read otherwise than it is.
    static QString shownTitle(const QString &title);

    // `date` relative to `now`, abbreviated, in German for a German `locale` and in
    // English otherwise: "vor 5 Min.", "5 min ago".
    static QString relativeTime(const QDateTime &date, const QDateTime &now, const QLocale &locale = QLocale());

protected:
    void showEvent(QShowEvent *event) override;

private:
    void present(const AgentConversationListing &listing);
    QWidget *makeList(const QList<AgentConversation> &conversations);
    QWidget *makeEmptyState(const QStringList &triedDirs);
    void pick(const AgentConversation &conversation);

    QString m_cwd;
    std::function<void(const AgentConversation &)> m_onPick;
    Loader m_loader;
    std::optional<AgentConversationListing> m_listing;
    QStackedWidget *m_pages;
    bool m_started = false;
    bool m_picked = false;
};

} // namespace tsn
