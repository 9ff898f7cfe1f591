/*
 * Shows a sheet in which the user picks one stored conversation. The first show starts a single
 * load through the loader while a progress page is visible; the result reaches present(), which
 * brings in either a list of rows or a page naming the searched folders. A click on a row goes to
 * pick(), which hands the conversation to the callback at most once and then closes the sheet. Two
 * static helpers prepare the title and the age that a row displays, without touching any sheet
 * state.
 */
#include "app/agent/AgentConversationPickerSheet.h"

#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "core/support/FutureResult.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tsn {

namespace {

constexpr int sheetWidth = 480;
constexpr int sheetHeight = 440;
constexpr int padding = 16;

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 with a factor of 0.4 ends
// at 0.2, so one that is already translucent gets fainter still.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(colour.alphaF() * alpha);
    return colour;
}

// Writes a colour for use in a style sheet, with its alpha as a fraction. QString::number()
// ignores the locale, so the decimal sign stays a point even on a German system, where a comma
// would break the list of arguments.
QString rgba(const QColor &colour)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

// Normal weight with the default design counts as "not specified" and takes the style's plain
// font, so this helper cannot be used to force a normal weight onto a style.
QLabel *label(const QString &text, TextStyle style, const QColor &colour, QWidget *parent,
              QFont::Weight weight = QFont::Normal, FontDesign design = FontDesign::Default)
{
    QLabel *label = Labels::plain(text, parent);
    const QFont font = weight == QFont::Normal && design == FontDesign::Default ? Fonts::style(style)
                                                                                : Fonts::style(style, weight, design);
    Labels::setStyle(label, font, colour);
    return label;
}

// One conversation: a plain button over the whole row, so a click between the texts
// counts too.
class ConversationRow : public QPushButton {
public:
    ConversationRow(const AgentConversation &conversation, QWidget *parent) : QPushButton(parent)
    {
        setFlat(true);
        // As wide as the list, however long the title: the title gives way, not the badge.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        const QString title = AgentConversationPickerSheet::shownTitle(conversation.title);
        // The button has no text of its own, only child labels, so assistive tools need the title
        // given here.
        setAccessibleName(title);
        Labels::useWindowRoles(this);
        setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; text-align: left; }"
                                     "QPushButton:hover { background: %1; }")
                          .arg(rgba(withAlpha(Colors::quaternaryLabel(this), 0.4))));

        const QColor secondary = Colors::secondaryLabel(this);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 7, 10, 7);
        row->setSpacing(10);
        const int iconSize = Symbols::sizeFor(Fonts::style(TextStyle::Title3));
        auto *icon = conversation.isLive ? new SymbolView("bolt.horizontal.circle.fill", Colors::green(), iconSize, this)
                                         : new SymbolView("clock.arrow.circlepath", secondary, iconSize, this);
        row->addWidget(icon, 0, Qt::AlignVCenter);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleLabel = new ElidedLabel(title, Qt::ElideRight, this);
        titleLabel->setObjectName(QStringLiteral("title"));
        Labels::setStyle(titleLabel, Fonts::style(TextStyle::Body), Colors::label(this));
        texts->addWidget(titleLabel);
        auto *time = label(AgentConversationPickerSheet::relativeTime(conversation.modified,
                                                                      QDateTime::currentDateTimeUtc()),
                           TextStyle::Caption, secondary, this);
        time->setObjectName(QStringLiteral("time"));
        texts->addWidget(time);
        // The stretch gives the texts all spare width, which keeps the icon, badge and action at
        // their own size.
        row->addLayout(texts, 1);

        if (conversation.isLive) {
            // Only the status "working" adds "aktiv"; any other status, an empty one included,
            // reads just "läuft".
            const QString text = conversation.status == QStringLiteral("working") ? QStringLiteral("läuft · aktiv")
                                                                                 : QStringLiteral("läuft");
            QLabel *badge = Labels::plain(text, this);
            badge->setObjectName(QStringLiteral("badge"));
            badge->setFont(Fonts::style(TextStyle::Caption2, QFont::Medium));
            // Half the badge's height, for fully round ends: the text height plus 3 px of padding
            // above and below. A text height of 14 gives a radius of 10. The 6 has to follow the
            // vertical padding in the style sheet.
            const int radius = (badge->fontMetrics().height() + 6) / 2;
            badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px;"
                                                " padding: 3px 7px; }")
                                     .arg(Colors::green().name(), rgba(withAlpha(Colors::green(), 0.18)))
                                     .arg(radius));
            row->addWidget(badge, 0, Qt::AlignVCenter);
        }
        QLabel *action = label(conversation.isLive ? QStringLiteral("dranhängen") : QStringLiteral("fortsetzen"),
                               TextStyle::Caption2, secondary, this);
        action->setObjectName(QStringLiteral("action"));
        row->addWidget(action, 0, Qt::AlignVCenter);
    }

    // QPushButton computes its size from its text and icon, both empty here. Without these
    // overrides the fixed vertical policy would give the row a height unrelated to its labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

} // namespace

// Builds only the waiting page; the load starts with the first show. An empty loader falls back to
// AgentConversationListing::load(), while a given one can supply listings from elsewhere.
AgentConversationPickerSheet::AgentConversationPickerSheet(const QString &cwd,
                                                           std::function<void(const AgentConversation &)> onPick,
                                                           QWidget *parent, Loader loader)
    : SheetDialog(QStringLiteral("Unterhaltung wählen"), parent),
      m_cwd(cwd), m_onPick(std::move(onPick)),
      m_loader(loader ? std::move(loader) : Loader([](const QString &path) { return AgentConversationListing::load(path); }))
{
    // Closing deletes the sheet, so it must be created with new, and a caller that keeps a pointer
    // must expect it to dangle.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Unterhaltung wählen"));
    setMinimumSize(sheetWidth, sheetHeight);
    bodyLayout()->addWidget(new Divider(Qt::Horizontal, this));

    m_pages = new QStackedWidget(this);
    auto *loading = new QWidget(m_pages);
    auto *column = new QVBoxLayout(loading);
    column->setSpacing(8);
    column->addStretch(1);
    auto *progress = new QProgressBar(loading);
    // Equal limits of 0 turn the bar into a busy indicator, since the load reports no progress.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(160);
    column->addWidget(progress, 0, Qt::AlignHCenter);
    QLabel *text = label(QStringLiteral("Lade Unterhaltungen …"), TextStyle::Body, Colors::secondaryLabel(this), loading);
    text->setObjectName(QStringLiteral("loading"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_pages->addWidget(loading);
    bodyLayout()->addWidget(m_pages, 1);
}

void AgentConversationPickerSheet::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    // A widget can receive several show events, for instance when it is hidden and shown again.
    // The flag is set before the loader is called, so a show event during that call cannot start a
    // second load.
    if (m_started)
        return;
    m_started = true;
    // Tied to the sheet: once it is gone, the load's result is dropped.
    tsn::onResult(m_loader(m_cwd), this, [this](const AgentConversationListing &listing) { present(listing); });
}

void AgentConversationPickerSheet::present(const AgentConversationListing &listing)
{
    m_listing = listing;
    QWidget *page = listing.conversations.isEmpty() ? makeEmptyState(listing.triedDirs) : makeList(listing.conversations);
    m_pages->addWidget(page);
    // Adding a page to a stack that already has one does not bring it to the front, so it is
    // selected explicitly. The waiting page stays in the stack, hidden.
    m_pages->setCurrentWidget(page);
}

QWidget *AgentConversationPickerSheet::makeList(const QList<AgentConversation> &conversations)
{
    auto *scroll = new QScrollArea(m_pages);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so with the horizontal bar off a long title
    // is elided instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("rows"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(padding / 2, padding / 2, padding / 2, padding / 2);
    column->setSpacing(2);
    for (const AgentConversation &conversation : conversations) {
        auto *row = new ConversationRow(conversation, content);
        // The conversation is captured by value because the click comes long after this call, when
        // the list passed in may be gone.
        connect(row, &QPushButton::clicked, this, [this, conversation] { pick(conversation); });
        column->addWidget(row);
    }
    // Takes up the spare height, so a short list stays together at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Receives the folders in the order they were tried, so the page can show where the search went
// when it found nothing.
QWidget *AgentConversationPickerSheet::makeEmptyState(const QStringList &triedDirs)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("empty"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(10);
    column->addStretch(1);
    const QColor secondary = Colors::secondaryLabel(this);
    column->addWidget(new SymbolView("bubble.left.and.bubble.right", secondary,
                                     Symbols::sizeFor(Fonts::style(TextStyle::LargeTitle)), page),
                      0, Qt::AlignHCenter);
    QLabel *message = label(QStringLiteral("Keine gespeicherten Unterhaltungen für dieses Projekt gefunden."),
                            TextStyle::Body, secondary, page);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column->addWidget(message);

    auto *box = new QFrame(page);
    box->setObjectName(QStringLiteral("searched"));
    // The selector names this one frame. QLabel derives from QFrame, so a plain "QFrame" rule
    // would also give each label inside the box its own background and rounded corners.
    box->setStyleSheet(QStringLiteral("QFrame#searched { background: %1; border-radius: 8px; }")
                           .arg(rgba(withAlpha(Colors::quaternaryLabel(this), 0.4))));
    auto *folders = new QVBoxLayout(box);
    folders->setContentsMargins(10, 10, 10, 10);
    folders->setSpacing(2);
    const QColor tertiary = Colors::tertiaryLabel(this);
    folders->addWidget(label(QStringLiteral("Gesucht unter:"), TextStyle::Caption, tertiary, box, QFont::DemiBold));
    for (const QString &dir : triedDirs) {
        QLabel *path = label(dir, TextStyle::Caption2, tertiary, box, QFont::Normal, FontDesign::Monospaced);
        path->setObjectName(QStringLiteral("folder"));
        path->setWordWrap(true);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        folders->addWidget(path);
    }
    column->addWidget(box);
    column->addStretch(1);
    return page;
}

void AgentConversationPickerSheet::pick(const AgentConversation &conversation)
{
    // The callback runs while the sheet is still open and might process events, so a further click
    // could arrive before accept(). The flag is set first and makes that click do nothing.
    if (m_picked)
        return;
    m_picked = true;
    if (m_onPick)
        m_onPick(conversation);
    // Comes last, because accepting closes the sheet and so leads to its deletion.
    accept();
}

// Affects the display only; the callback still receives the conversation with its stored title.
QString AgentConversationPickerSheet::shownTitle(const QString &title)
{
    QString shown = title;
    // Drops the Unicode controls that embed, override or isolate text direction, which could
    // reorder the title on screen. This has to precede simplified(): with a control between two
    // spaces, removing it leaves a double space that is then reduced to one.
    shown.removeIf([](QChar c) {
        const char16_t code = c.unicode();
        return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    });
    return shown.simplified();
}

// Names the age in the largest unit that fits, rounded down: 7199 seconds are "1 hr ago", 90000
// seconds "1 day ago". Dates after `now` read "in …". The current time is a parameter, so the
// result depends on the arguments alone.
QString AgentConversationPickerSheet::relativeTime(const QDateTime &date, const QDateTime &now, const QLocale &locale)
{
    const bool german = locale.language() == QLocale::German;
    // secsTo() returns 0 when either date is invalid, which then reads as "now".
    const qint64 seconds = date.secsTo(now);
    const bool past = seconds >= 0;
    const qint64 span = past ? seconds : -seconds;
    struct Unit {
        qint64 seconds;
        const char *german;
        const char *englishOne;
        const char *englishMany;
    };
    // Must stay sorted from the largest unit down, because the first one that fits is taken.
    // Months count as 30 days and years as 365, so 364 days are still "12 mo".
    static const Unit units[] = {
        {365 * 86400, "J.", "yr", "yr"}, {30 * 86400, "Mon.", "mo", "mo"}, {7 * 86400, "Wo.", "wk", "wk"},
        {86400, "Tg.", "day", "days"},  {3600, "Std.", "hr", "hr"},       {60, "Min.", "min", "min"},
        {1, "Sek.", "sec", "sec"},
    };
    if (span < 1)
        return german ? QStringLiteral("jetzt") : QStringLiteral("now");
    const Unit *unit = &units[std::size(units) - 1];
    for (const Unit &candidate : units) {
        if (span >= candidate.seconds) {
            unit = &candidate;
            break;
        }
    }
    const qint64 count = span / unit->seconds;
    const QString number = locale.toString(count);
    // The past needs a pattern per language, as German puts "vor" in front and English puts "ago"
    // behind; the future has the same form in both.
    if (german)
        return (past ? QStringLiteral("vor %1 %2") : QStringLiteral("in %1 %2")).arg(number, QLatin1String(unit->german));
    const QLatin1String name(count == 1 ? unit->englishOne : unit->englishMany);
    return (past ? QStringLiteral("%1 %2 ago") : QStringLiteral("in %1 %2")).arg(number, name);
}

} // namespace tsn
