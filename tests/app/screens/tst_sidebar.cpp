// The project sidebar over the demo workspace: its sections by App Store state, the
// empty states, hiding and showing projects, the highlight of rows and footer entries,
// the agent badges with their help line, and the tool row.
#include "app/agent/AgentTerminalSessionStore.h"
#include "app/kit/Colors.h"
#include "app/runs/ActivitySpinner.h"
#include "app/runs/PlainSymbolButton.h"
#include "app/screens/SidebarModel.h"
#include "app/screens/SidebarRowDelegate.h"
#include "app/screens/SidebarView.h"
#include "tests/app/screens/DemoWorkspace.h"
#include "tests/support/Gallery.h"
#include "tests/support/LayoutCheck.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>

using namespace tsn;
using namespace tsn::test;

// Checks the sidebar by turning its rows into plain text lines and comparing these with the list a
// user should see. DemoWorkspace supplies the model with five known projects and is started again
// before a test, while the view is built on first use, so a test can prepare the model beforehand.
// Changes go in through the model, the context menu, clicks or keys, and the results are read from
// the model and from the rows. The highlight of a row and the keyboard's current row are two
// separate things here, and the tests keep them apart.
Q_DECLARE_METATYPE(tsn::AgentProjectActivity)

namespace {

// The names of the demo projects. Glint Dash and Chirrupnest are live, Aerowend and Mistvale
// Journal are in preparation, and Pebble Focus has no known status.
const QString glintName = QStringLiteral("Glint Dash");
const QString chirrupnestName = QStringLiteral("Chirrupnest");
const QString aerowendName = QStringLiteral("Aerowend");
const QString mistvale = QStringLiteral("Mistvale Journal");
const QString pebble = QStringLiteral("Pebble Focus");
// The end of the list, the same for all groupings: a gap and two entries. None carries the
// highlight mark, so it fits only while a project or nothing is selected.
const QStringList footer{QStringLiteral("—"), QStringLiteral("> App Store Connect"), QStringLiteral("> Einstellungen")};

// The sidebar's lines as text: "# title", "name", "- empty state", "> footer entry";
// " (ausgeblendet)" marks a hidden project, " *" the highlight.
QStringList lines(const QList<SidebarRow> &rows)
{
    QStringList lines;
    for (const SidebarRow &row : rows) {
        QString line;
        // There is no default case, so a compiler that warns about unhandled enum values will
        // point here when a new kind of row is added.
        switch (row.kind) {
        case SidebarRow::Kind::Header: line = QStringLiteral("# ") + row.text; break;
        case SidebarRow::Kind::Project: line = row.text; break;
        case SidebarRow::Kind::EmptyState: line = QStringLiteral("- ") + row.text; break;
        case SidebarRow::Kind::Gap: line = QStringLiteral("—"); break;
        case SidebarRow::Kind::Footer: line = QStringLiteral("> ") + row.text; break;
        }
        // The marks are added in a fixed order. A project that is both hidden and highlighted
        // reads "Glint Dash (ausgeblendet) *".
        if (row.isHidden)
            line += QStringLiteral(" (ausgeblendet)");
        if (row.isSelected)
            line += QStringLiteral(" *");
        lines.append(line);
    }
    return lines;
}

// The first two arguments have the same type, so their order matters: starting sessions first,
// running ones second. activity({codex}, {claude}) is one Codex starting beside one Claude
// running.
AgentProjectActivity activity(QList<ProjectAgent> starting, QList<ProjectAgent> active, bool synced = false,
                              std::optional<QDateTime> lastSync = {})
{
    return {std::move(starting), std::move(active), synced, std::move(lastSync)};
}

constexpr ProjectAgent claude = ProjectAgent::Claude;
constexpr ProjectAgent codex = ProjectAgent::Codex;

} // namespace

// The home folder and the demo workspace belong to the whole run, the view to a single test.
// m_view is declared last so that it is destroyed before the workspace whose model it shows.
class SidebarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void groupsFollowTheStatuses_data();
    void groupsFollowTheStatuses();
    void emptyStatesWhileScanningAndAfter();
    void hidingTheSelectedProject_data();
    void hidingTheSelectedProject();
    void hiddenProjectsComeBack();
    void footerTakesTheHighlight();
    void keyboardMovesAVisibleRowAndReturnOpensIt();
    void agentActivitySummary_data();
    void agentActivitySummary();
    void agentBadgesFollowTheActivities();
    void toolRow();
    void galleryShot();

private:
    SidebarView *view();
    void clickRow(const QString &text);

    QTemporaryDir m_home;
    DemoWorkspace m_demo;
    std::unique_ptr<SidebarView> m_view;
};

// The home is set before init() starts the workspace for the first time, so the demo's files go
// into the temporary folder.
void SidebarTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    DemoWorkspace::useHome(m_home);
}

// Starting again undoes what the test before has hidden or selected. The data rows below count on
// this: one hides all the projects and the next expects most of them back.
void SidebarTest::init() { QVERIFY(m_demo.start()); }

// The view was built on the current model, so it has to go before the next init() starts the
// workspace again.
void SidebarTest::cleanup() { m_view.reset(); }

// Builds the view at the first call and returns the same one until cleanup(). A test that restarts
// the workspace must do so before its first call. The view is not shown here; tests that click,
// take the focus or look at pixels show it themselves.
SidebarView *SidebarTest::view()
{
    if (!m_view) {
        m_view = std::make_unique<SidebarView>(*m_demo.model);
        m_view->resize(280, 520);
    }
    return m_view.get();
}

// Finds the first row with this text and clicks its middle. The view has to be on screen and the
// row inside the visible part, as the position comes from the list's layout.
void SidebarTest::clickRow(const QString &text)
{
    SidebarModel *rows = view()->listModel();
    for (int i = 0; i < rows->rowCount(); ++i) {
        if (rows->row(i).text == text) {
            QListView *list = view()->list();
            // visualRect() is in the viewport's coordinates and the viewport is what receives
            // mouse events, so the click goes there and not to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(i)).center());
            return;
        }
    }
    // This ends only the helper; the test that called it is marked as failed but carries on with
    // its next line.
    QFAIL(qPrintable(QStringLiteral("no row ") + text));
}

void SidebarTest::groupsFollowTheStatuses_data()
{
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<bool>("showHidden");
    QTest::addColumn<QStringList>("expected");
    // The full list with nothing hidden. A project without a known status goes last under its own
    // title, and the demo starts with Glint Dash selected.
    QTest::newRow("live, preparing and unknown")
        << QStringList() << false
        << QStringList{QStringLiteral("# Live"), glintName + QStringLiteral(" *"), chirrupnestName,
                       QStringLiteral("# In Vorbereitung"), aerowendName, mistvale,
                       QStringLiteral("# Weitere Projekte"), pebble} + footer;
    // The title for preparation goes away with its last project, but the one for other projects
    // stays, even with no row below it.
    QTest::newRow("only live ones")
        << QStringList{aerowendName, mistvale, pebble} << false
        << QStringList{QStringLiteral("# Live"), glintName + QStringLiteral(" *"), chirrupnestName,
                       QStringLiteral("# Weitere Projekte")} + footer;
    // With no live or preparing project left there is nothing to set the rest apart from, so the
    // title is "Projekte" and not "Weitere Projekte". No line has the mark, since the selected
    // project is among the hidden ones.
    QTest::newRow("no status known")
        << QStringList{glintName, chirrupnestName, aerowendName, mistvale} << false
        << QStringList{QStringLiteral("# Projekte"), pebble} + footer;
    // Once the scan is over, an empty list has its own line under the plain title.
    QTest::newRow("all hidden")
        << QStringList{glintName, chirrupnestName, aerowendName, mistvale, pebble} << false
        << QStringList{QStringLiteral("# Projekte"), QStringLiteral("- Keine Projekte gefunden")} + footer;
    // Hidden projects that are shown keep their place in their group and are only marked.
    QTest::newRow("hidden ones shown")
        << QStringList{chirrupnestName, pebble} << true
        << QStringList{QStringLiteral("# Live"), glintName + QStringLiteral(" *"),
                       chirrupnestName + QStringLiteral(" (ausgeblendet)"), QStringLiteral("# In Vorbereitung"),
                       aerowendName, mistvale, QStringLiteral("# Weitere Projekte"),
                       pebble + QStringLiteral(" (ausgeblendet)")} + footer;
}

void SidebarTest::groupsFollowTheStatuses()
{
    QFETCH(QStringList, hidden);
    QFETCH(bool, showHidden);
    QFETCH(QStringList, expected);
    AppModel &model = *m_demo.model;
    model.setShowHidden(showHidden);
    // This goes to the list of hidden projects directly. Unlike the model's own hide(), it does
    // not pass the selection on to another project, which is why some expected lists have no
    // highlight.
    for (const QString &name : hidden)
        model.hidden().hide(m_demo.id(name));
    // The pure grouping and the list the view shows agree.
    const QStringList grouped = lines(SidebarModel::rowsFor(model));
    QCOMPARE(grouped, expected);
    // The view is created here, after the changes, so this compares its first filling.
    QCOMPARE(lines(view()->listModel()->rows()), expected);
    // Now the view exists, so this hide tests that its list follows a later change. In the rows
    // where Glint Dash is hidden already, the list must simply stay as it was.
    model.hidden().hide(m_demo.id(glintName));
    const QStringList regrouped = lines(SidebarModel::rowsFor(model));
    QCOMPARE(lines(view()->listModel()->rows()), regrouped);
}

void SidebarTest::emptyStatesWhileScanningAndAfter()
{
    // Starts the workspace again with no project found yet; the test runs the first scan itself to
    // see the state during it.
    QVERIFY(m_demo.start(false));
    AppModel &model = *m_demo.model;
    // The call returns while the scan is still going on, so the lines that follow see the
    // searching state without a race, as long as no event loop runs in between.
    const QFuture<void> refresh = model.refresh();
    QVERIFY(model.isScanning());
    const QStringList searching = QStringList{QStringLiteral("# Projekte"), QStringLiteral("- Suche Projekte…")} + footer;
    // An empty list during a scan must say that it is searching, not that there are no projects.
    QCOMPARE(lines(view()->listModel()->rows()), searching);
    QVERIFY(!view()->refreshButton()->isEnabled());
    // Polling runs the event loop, which the scan needs in order to finish.
    QTRY_VERIFY(refresh.isFinished());
    QVERIFY(view()->refreshButton()->isEnabled());
    // The row's own text has no "# " in front; that comes from lines().
    QCOMPARE(view()->listModel()->rows().first().text, QStringLiteral("Live"));

    for (const XcodeProject &project : model.projects())
        model.hidden().hide(project.id);
    QVERIFY(lines(view()->listModel()->rows()).contains(QStringLiteral("- Keine Projekte gefunden")));
}

void SidebarTest::hidingTheSelectedProject_data()
{
    QTest::addColumn<bool>("showHidden");
    QTest::addColumn<QString>("selectedAfter");
    // The selection goes by the model's list of projects and not by the groups on screen.
    // Chirrupnest is the next row under "Live", yet Aerowend is selected.
    QTest::newRow("hidden ones not shown") << false << aerowendName; // first in list order
    QTest::newRow("hidden ones shown") << true << glintName;
}

void SidebarTest::hidingTheSelectedProject()
{
    QFETCH(bool, showHidden);
    QFETCH(QString, selectedAfter);
    AppModel &model = *m_demo.model;
    model.setShowHidden(showHidden);
    // The rest of the test depends on this start: the project about to be hidden must be the
    // selected one.
    QCOMPARE(model.sidebarSelection(), SidebarItem::project(m_demo.id(glintName)));
    SidebarModel *rows = view()->listModel();

    // The caller owns the menu, so it is kept in a unique_ptr.
    std::unique_ptr<QMenu> menu(view()->contextMenu(rows->index(rows->rowOf(SidebarItem::project(m_demo.id(glintName))))));
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Ausblenden"));
    // Triggering the action does what a choice in the menu would do, without opening the menu,
    // which would wait for input.
    menu->actions().first()->trigger();

    QVERIFY(model.hidden().isHidden(m_demo.id(glintName)));
    QCOMPARE(model.sidebarSelection(), SidebarItem::project(m_demo.id(selectedAfter)));
    const int row = rows->rowOf(SidebarItem::project(m_demo.id(glintName)));
    // rowOf() gives a negative number for an item without a row. The project must have left the
    // list in one case and still be in it in the other.
    QCOMPARE(row >= 0, showHidden);
    if (showHidden) {
        // Still selected, now at half strength with its marker, and offered back.
        QVERIFY(rows->row(row).isHidden);
        QVERIFY(rows->row(row).isSelected);
        // A menu is made for the state at the time of the call, so a new one is needed to see the
        // opposite action.
        menu.reset(view()->contextMenu(rows->index(row)));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Einblenden"));
        // The whole row at half strength, its highlight too: half way between the accent
        // and the sidebar behind it, as a visible row's highlight is the accent itself.
        view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view()));
        QListView *list = view()->list();
        list->clearFocus(); // no keyboard ring over the highlight
        const QImage shot = list->viewport()->grab().toImage();
        // The picture is in device pixels while the rectangles are in logical ones; on a display
        // with a ratio of 2 the point 10, 20 is found at 20, 40.
        const qreal ratio = shot.devicePixelRatio();
        const QRect rect = list->visualRect(rows->index(row));
        const auto pixel = [&](int x) { return shot.pixelColor(QPoint(x, rect.center().y()) * ratio); };
        // Taken just inside the left end of the highlight, at half the row's height, where there
        // is no text or icon.
        const QColor highlight = pixel(SidebarRowDelegate::highlightInset + 3);
        // Two pixels from the edge is left of the highlight, so this is the bare sidebar in the
        // same row.
        const QColor behind = pixel(2);
        const QColor accent = Colors::accent(list);
        // Red, green and blue are compared one by one with the mean of accent and background. A
        // channel of 0 over 240 should give 120, and 117 to 123 is accepted because blending
        // rounds.
        for (const auto &[got, full, under] : {std::tuple{highlight.red(), accent.red(), behind.red()},
                                               std::tuple{highlight.green(), accent.green(), behind.green()},
                                               std::tuple{highlight.blue(), accent.blue(), behind.blue()}})
            QVERIFY2(std::abs(got - (full + under) / 2) <= 3,
                     qPrintable(QStringLiteral("%1 against accent %2 on %3")
                                    .arg(highlight.name(), accent.name(), behind.name())));
        shoot(view(), QStringLiteral("sidebar-hidden-selected"));
    }
    // The view's own selection (what assistive tools read) follows the highlight.
    const QModelIndexList selected = view()->list()->selectionModel()->selectedIndexes();
    // In both cases exactly one row is selected: Aerowend when the hidden project has left the
    // list, Glint Dash when it is still shown.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(rows->row(selected.first().row()).item, model.sidebarSelection());
    // No menu for anything but a project.
    QVERIFY(!view()->contextMenu(rows->index(0)));
}

void SidebarTest::hiddenProjectsComeBack()
{
    AppModel &model = *m_demo.model;
    // The model's hide() moves the selection on from a project that is hidden, so after the last
    // one there is nothing left to select.
    for (const XcodeProject &project : model.projects())
        model.hide(project.id);
    QCOMPARE(model.sidebarSelection(), std::nullopt);
    // Without this the hidden projects would have no rows, and so no context menu to bring them
    // back.
    model.setShowHidden(true);
    SidebarModel *rows = view()->listModel();
    const int row = rows->rowOf(SidebarItem::project(m_demo.id(pebble)));
    std::unique_ptr<QMenu> menu(view()->contextMenu(rows->index(row)));
    menu->actions().first()->trigger();
    QVERIFY(!model.hidden().isHidden(m_demo.id(pebble)));
    // The row is looked up again, as the list may have been rebuilt when the project came back.
    QVERIFY(!rows->row(rows->rowOf(SidebarItem::project(m_demo.id(pebble)))).isHidden);
    // Showing a project again selects nothing.
    QCOMPARE(model.sidebarSelection(), std::nullopt);
    QVERIFY(view()->list()->selectionModel()->selectedIndexes().isEmpty());
}

void SidebarTest::footerTakesTheHighlight()
{
    AppModel &model = *m_demo.model;
    // The clicks below need rows that are laid out at real positions.
    view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(view()));
    clickRow(QStringLiteral("Einstellungen"));
    // Selecting the entry has to change the section as well, because that decides which page is
    // shown.
    QCOMPARE(model.sidebarSelection(), SidebarItem::settings());
    QCOMPARE(model.section(), AppModel::Section::Settings);
    QStringList shown = lines(view()->listModel()->rows());
    QVERIFY(shown.contains(QStringLiteral("> Einstellungen *")));
    // The highlight must have moved and not been doubled: Glint Dash was marked before the click
    // and may not be any more.
    QCOMPARE(shown.filter(QStringLiteral(" *")).size(), 1);

    clickRow(QStringLiteral("App Store Connect"));
    QCOMPARE(model.section(), AppModel::Section::Connection);
    const QStringList connection{QStringLiteral("> App Store Connect *")};
    QCOMPARE(lines(view()->listModel()->rows()).filter(QStringLiteral(" *")), connection);

    clickRow(mistvale);
    QCOMPARE(model.section(), AppModel::Section::Projects);
    // Going back from a footer entry to a project has to set both the section and the project.
    QCOMPARE(model.selectedProjectID(), m_demo.id(mistvale));
    const QStringList project{mistvale + QStringLiteral(" *")};
    QCOMPARE(lines(view()->listModel()->rows()).filter(QStringLiteral(" *")), project);

    // Titles and the empty state select nothing.
    clickRow(QStringLiteral("Live"));
    QCOMPARE(model.selectedProjectID(), m_demo.id(mistvale));
}

// Uses a window of its own in place of view(), because the focus needs a second widget to come
// from and go back to. The sidebar is a child of that window and is destroyed with it at the end
// of the test.
void SidebarTest::keyboardMovesAVisibleRowAndReturnOpensIt()
{
    AppModel &model = *m_demo.model;
    model.setSidebarSelection(SidebarItem::project(m_demo.id(mistvale)));
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    column->addWidget(before);
    auto *sidebar = new SidebarView(model, &window);
    column->addWidget(sidebar);
    window.resize(280, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QListView *list = sidebar->list();
    SidebarModel *rows = sidebar->listModel();
    // Reads the list's current index, which is the row the keyboard is on. It is not the
    // highlight, which belongs to the model's selection.
    const auto currentText = [&] { return rows->row(list->currentIndex().row()).text; };
    const auto rowImage = [&] { return list->viewport()->grab(list->visualRect(list->currentIndex())).toImage(); };

    // The list is a stop of the Tab order, and its row starts at the highlighted one.
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());
    // The Tab order may lead over other controls before it reaches the list. Six steps are the
    // limit, so the loop ends even if the list cannot be reached.
    for (int i = 0; i < 6 && !list->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(list->hasFocus());
    QCOMPARE(currentText(), mistvale);

    // Down skips titles and marks the row it reaches, which the highlight does not.
    const QStringList entries = [&] {
        QStringList texts;
        for (const SidebarRow &row : rows->rows()) {
            // Only rows that can be selected carry an item, so titles, the gap and empty states
            // drop out.
            if (row.item)
                texts.append(row.text);
        }
        return texts;
    }();
    // The entries are the five projects and the two footer entries. Mistvale Journal is number 3
    // counted from zero, so Down should reach number 4, Pebble Focus, over the title between them.
    const qsizetype at = entries.indexOf(mistvale);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(currentText(), entries.value(at + 1));
    // Moving with the arrow keys must not open anything yet, so the highlight stays on the old
    // row.
    QVERIFY(!rows->row(list->currentIndex().row()).isSelected);
    const QImage focused = rowImage();
    shoot(&window, QStringLiteral("sidebar-keyboard"));
    before->setFocus();
    QTRY_VERIFY(!list->hasFocus());
    // The same row is drawn with and without the focus. The two pictures have to differ, or
    // someone using the keyboard could not see where they are.
    QVERIFY2(rowImage() != focused, "the keyboard's row looks like any other");
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());

    // Return opens the marked row.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(model.sidebarSelection(), SidebarItem::project(m_demo.id(entries.value(at + 1))));

    // Up and Down stop at the ends; the last entry is the settings.
    for (qsizetype i = 0; i < entries.size(); ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(currentText(), QStringLiteral("Einstellungen"));
    // The Enter key of the number pad is a different key code from Return, so it is tested too.
    QTest::keyClick(list, Qt::Key_Enter);
    QCOMPARE(model.section(), AppModel::Section::Settings);

    // A highlight moved elsewhere (a click, the settings command) takes the row along.
    model.setSidebarSelection(SidebarItem::project(m_demo.id(glintName)));
    // The current row must follow the model, or the next arrow key would start from a row the user
    // has already left.
    QCOMPARE(currentText(), glintName);
    for (qsizetype i = 0; i < entries.size(); ++i)
        QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(currentText(), entries.first());
}

// The rows cover the three endings of the line. Fewer than two running sessions give the hint
// about when syncing starts; from two on it says whether they are in sync.
void SidebarTest::agentActivitySummary_data()
{
    // A type of one's own in a data column has to be known to Qt's meta-type system, which the
    // declaration at the top takes care of.
    QTest::addColumn<AgentProjectActivity>("activity");
    QTest::addColumn<QString>("summary");
    const QDateTime fivePastTwo(QDate(2025, 3, 14), QTime(14, 5));
    QTest::newRow("one Claude Code running")
        << activity({}, {claude}) << QStringLiteral("1 aktiv · 1× Claude Code · Sync ab 2 aktiven Sessions");
    // Codex is named before Claude Code even where it is listed second, so the line does not
    // change with the order in which sessions started.
    QTest::newRow("two in sync")
        << activity({}, {codex, claude}, true, fivePastTwo)
        << QStringLiteral("2 aktiv · 1× Codex, 1× Claude Code · synchronisiert um 14:05");
    // The counts by agent include the starting session, but the hint about syncing looks at
    // running ones only: one running and one starting is not yet two.
    QTest::newRow("one running, one starting")
        << activity({codex}, {claude})
        << QStringLiteral("1 aktiv · 1 startet · 1× Codex, 1× Claude Code · Sync ab 2 aktiven Sessions");
    // With nothing running the zero is still written out, and two sessions of the same agent are
    // counted together.
    QTest::newRow("only starting")
        << activity({claude, claude}, {}) << QStringLiteral("0 aktiv · 2 startet · 2× Claude Code · Sync ab 2 aktiven Sessions");
    QTest::newRow("three, not in sync")
        << activity({}, {claude, codex, claude})
        << QStringLiteral("3 aktiv · 1× Codex, 2× Claude Code · nicht synchronisiert");
    // Being in sync counts only together with a time. Without one the line says the same as for
    // sessions that are not in sync.
    QTest::newRow("synced without a time")
        << activity({}, {codex, codex}, true) << QStringLiteral("2 aktiv · 2× Codex · nicht synchronisiert");
}

void SidebarTest::agentActivitySummary()
{
    QFETCH(AgentProjectActivity, activity);
    QFETCH(QString, summary);
    // The locale is passed in, so the form of the time does not depend on the machine the test
    // runs on.
    QCOMPARE(SidebarView::agentActivitySummary(activity, QLocale(QLocale::German, QLocale::Germany)), summary);
}

void SidebarTest::agentBadgesFollowTheActivities()
{
    AgentTerminalSessionStore &agents = m_demo.model->agentSessions();
    SidebarModel *rows = view()->listModel();
    view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(view()));
    // Looks the row up at each use, as a number kept from earlier could be out of date after a
    // change to the list.
    const auto rowOf = [&](const QString &name) { return rows->rowOf(SidebarItem::project(m_demo.id(name))); };

    // The change is reported to the store by hand, so no agent has to run for the test.
    agents.onActivityChange(m_demo.id(chirrupnestName), activity({}, {claude, codex}));
    agents.onActivityChange(m_demo.id(glintName), activity({codex}, {claude}));
    QCOMPARE(rows->row(rowOf(chirrupnestName)).activity, activity({}, {claude, codex}));
    // What a screen reader gets as the description counts the running sessions, here two.
    QCOMPARE(rows->data(rows->index(rowOf(chirrupnestName)), Qt::AccessibleDescriptionRole).toString(),
             QStringLiteral("2 aktive Agent-Sitzungen"));
    // A project without sessions returns an invalid value and not an empty text, so nothing is
    // read out for it.
    QVERIFY(!rows->data(rows->index(rowOf(pebble)), Qt::AccessibleDescriptionRole).isValid());

    // A starting session shows a spinner in the badge's place, in the emphasis while
    // its row is selected.
    QVERIFY(!view()->list()->indexWidget(rows->index(rowOf(chirrupnestName))));
    // The spinner is a real widget laid over the row, which exists only while a session is
    // starting. The plain badge of the other project is painted and has no widget.
    QWidget *overlay = view()->list()->indexWidget(rows->index(rowOf(glintName)));
    QVERIFY(overlay);
    auto *spinner = overlay->findChild<ActivitySpinner *>();
    QCOMPARE(spinner->accessibleName(), QStringLiteral("1 Agent-Sitzungen starten"));
    // Glint Dash is selected from the start, so its spinner stands on the highlight and takes the
    // colour meant for that.
    QCOMPARE(spinner->colour(), Colors::sidebarEmphasis());
    QTRY_VERIFY(spinner->isSpinning());
    // The badge's rectangle is in the viewport's coordinates, so the middle of the spinner is
    // mapped there before the two are compared.
    const QRect badge = SidebarRowDelegate::badgeRect(rows->row(rowOf(glintName)), view()->list()->visualRect(rows->index(rowOf(glintName))));
    QVERIFY(overlay->geometry().contains(spinner->mapTo(view()->list()->viewport(), spinner->rect().center())));
    QVERIFY(badge.contains(spinner->mapTo(view()->list()->viewport(), spinner->rect().center())));

    m_demo.model->setSidebarSelection(SidebarItem::project(m_demo.id(aerowendName)));
    // The same spinner is read again: moving the selection must recolour it and not replace it, or
    // the pointer taken above would no longer be valid.
    QCOMPARE(spinner->colour(), Colors::accent(view()));

    // No activity at all takes the overlay from the row, so overlay and spinner must not be used
    // after this.
    agents.onActivityChange(m_demo.id(glintName), std::nullopt);
    QVERIFY(!rows->row(rowOf(glintName)).activity);
    QVERIFY(!view()->list()->indexWidget(rows->index(rowOf(glintName))));
}

void SidebarTest::toolRow()
{
    AppModel &model = *m_demo.model;
    PlainSymbolButton *toggle = view()->hiddenToggle();
    // The view is never shown in this test, so isVisible() would be false for any button.
    // isHidden() tells whether the button itself was hidden.
    QVERIFY(toggle->isHidden());
    model.hidden().hide(m_demo.id(pebble));
    model.hidden().hide(m_demo.id(aerowendName));
    QVERIFY(!toggle->isHidden());
    QCOMPARE(toggle->toolTip(), QStringLiteral("2 ausgeblendete anzeigen"));
    // The symbol stands for the present state and the help text for what a click will do: the
    // struck-out eye while hidden projects are not shown.
    QCOMPARE(toggle->symbol(), Symbol("eye.slash"));

    toggle->click();
    QVERIFY(model.showHidden());
    QCOMPARE(toggle->toolTip(), QStringLiteral("Ausgeblendete Projekte verbergen"));
    QCOMPARE(toggle->symbol(), Symbol("eye"));

    // Showing the last one again takes the toggle away; the model keeps its choice.
    model.hidden().unhide(m_demo.id(pebble));
    model.hidden().unhide(m_demo.id(aerowendName));
    // With nothing hidden the toggle would have no effect, so it goes away even though the setting
    // behind it is still on.
    QVERIFY(toggle->isHidden());
    QVERIFY(model.showHidden());

    QCOMPARE(view()->refreshButton()->toolTip(), QStringLiteral("Projekte aktualisieren"));
    QSignalSpy scanning(&model, &AppModel::isScanningChanged);
    view()->refreshButton()->click();
    QVERIFY(model.isScanning());
    QVERIFY(!view()->refreshButton()->isEnabled());
    // Waits for the scan to end, so that it does not run on into cleanup(), where the view is
    // destroyed.
    QTRY_VERIFY(!model.isScanning());
}

// Puts the different looks of a row into one picture: two sessions running, one running on the
// selected row, one starting, and a hidden project that is shown.
void SidebarTest::galleryShot()
{
    AppModel &model = *m_demo.model;
    AgentTerminalSessionStore &agents = model.agentSessions();
    agents.onActivityChange(m_demo.id(glintName), activity({}, {claude, codex}));
    agents.onActivityChange(m_demo.id(mistvale), activity({}, {claude}));
    agents.onActivityChange(m_demo.id(aerowendName), activity({codex}, {}));
    model.hidden().hide(m_demo.id(pebble));
    model.setShowHidden(true);
    model.setSidebarSelection(SidebarItem::project(m_demo.id(mistvale)));
    view()->resize(280, 480);
    const QImage image = shoot(view(), QStringLiteral("sidebar"));
    // Run after the picture was taken, so there is a picture to look at even when the layout check
    // fails.
    TSN_VERIFY_LAYOUT(view());
    QVERIFY(!image.isNull());
}

// Supplies main() and runs the slots in the order they are declared. The include below is needed
// because the test class with its Q_OBJECT is defined here and not in a header.
QTEST_MAIN(SidebarTest)
#include "tst_sidebar.moc"
