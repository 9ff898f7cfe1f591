/*
 * Builds the widgets that edit one step in place and reports each edit through a callback. The
 * constructor lays out the row and calls buildEditor once, which picks the fields by the step's
 * kind; that kind stays the same for the row's whole life. An edit copies m_step, changes one
 * field and goes through store, which updates m_step and then calls the callback. Titles follow
 * the variant index, while icons, direction names and the reading and printing of seconds come
 * from StepFields.
 */
#include "app/automation/StepEditorRow.h"

#include "app/automation/StepRow.h"
#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/StepTargetBadges.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tsn {

namespace {

constexpr int rowSpacing = 10;
constexpr int rowPadding = 2;
constexpr int kindWidth = 22;
constexpr int tapSelectorWidth = 280;
constexpr int swipeSelectorWidth = 220;
constexpr int secondsWidth = 80;
// The picker's items are added in this order, so an item's index is also the index here;
// reordering the array reorders the picker without further changes.
constexpr std::array directions{SwipeDirection::Up, SwipeDirection::Down, SwipeDirection::Left,
                                SwipeDirection::Right};

QLineEdit *field(const QString &placeholder, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

// The three callbacks may be empty; each is tested before the call, because calling an empty
// std::function throws. The step is taken by value and moved into m_step, so the row edits its own
// copy.
StepEditorRow::StepEditorRow(ShotStep step, WriteAction write, Action onInsertWaitBefore, Action onInsertWaitAfter,
                             QWidget *parent)
    : QWidget(parent), m_step(std::move(step)), m_write(std::move(write)), m_before(std::move(onInsertWaitBefore)),
      m_after(std::move(onInsertWaitAfter))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, rowPadding, 0, rowPadding);
    row->setSpacing(rowSpacing);

    const int symbolSize = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    auto *handle = new SymbolView("line.3.horizontal", Colors::tertiaryLabel(this), symbolSize, this);
    handle->setToolTip(QStringLiteral("Zum Umsortieren ziehen"));
    handle->setCursor(Qt::OpenHandCursor);
    row->addWidget(handle, 0, Qt::AlignVCenter);

    m_kind = new SymbolView(StepFields::icon(m_step), Colors::accent(this), symbolSize, this);
    m_kind->setFixedWidth(kindWidth);
    row->addWidget(m_kind, 0, Qt::AlignVCenter);

    row->addWidget(buildEditor(), 1, Qt::AlignVCenter);

    m_waitMenu = new QToolButton(this);
    m_waitMenu->setAutoRaise(true);
    m_waitMenu->setPopupMode(QToolButton::InstantPopup);
    m_waitMenu->setIcon(Symbols::icon("clock.badge.plus", Colors::secondaryLabel(this), symbolSize));
    m_waitMenu->setToolTip(QStringLiteral("Pause einfügen"));
    m_waitMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto *menu = new QMenu(m_waitMenu);
    menu->addAction(QStringLiteral("Pause davor"), this, [this] {
        if (m_before)
            m_before();
    });
    menu->addAction(QStringLiteral("Pause danach"), this, [this] {
        if (m_after)
            m_after();
    });
    m_waitMenu->setMenu(menu);
    row->addWidget(m_waitMenu, 0, Qt::AlignVCenter);
}

QString StepEditorRow::kindTitle(const ShotStep &step)
{
    // Indexed by the variant's alternative, so the order has to stay tap, text, wait, swipe: a
    // wait has index 2 and gives "Warten". A further alternative without a title here would read
    // past the end.
    static const QString titles[] = {QStringLiteral("Tippen"), QStringLiteral("Text"), QStringLiteral("Warten"),
                                     QStringLiteral("Wischen")};
    return titles[step.index()];
}

QString StepEditorRow::directionTitle(SwipeDirection direction) { return StepFields::directionTitle(direction); }

std::optional<double> StepEditorRow::parseSeconds(const QString &text)
{
    return StepFields::parseSeconds(text, QLocale());
}

QString StepEditorRow::secondsText(double seconds) { return StepFields::formatSeconds(seconds, QLocale()); }

// The edit handlers pass a step of the kind already held. Their std::get calls rely on that, as
// std::get throws for any other alternative.
void StepEditorRow::store(const ShotStep &step)
{
    // m_step changes before the callback runs, so a callback that asks step() sees the new value.
    m_step = step;
    if (m_write)
        m_write(step);
}

// Creates only the fields of the step's kind and leaves the other field pointers null: for a wait,
// secondsField() gives the field and selectorField() gives null. The fields belong to the returned
// editor and go with it.
QWidget *StepEditorRow::buildEditor()
{
    auto *editor = new QWidget(this);
    auto *column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel *title = Labels::plain(kindTitle(m_step), editor);
    Labels::setStyle(title, Fonts::style(TextStyle::Caption2), Colors::secondaryLabel(this));
    column->addWidget(title);

    const QFont monoCaption = Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced);
    if (const auto *tap = std::get_if<TapStep>(&m_step)) {
        column->addWidget(new StepTargetBadges(tap->label, tap->at, editor), 0, Qt::AlignLeft);
        m_selector = field(QStringLiteral("Identifier (optional)"), tap->selector, editor);
        m_selector->setFont(monoCaption);
        m_selector->setMaximumWidth(tapSelectorWidth);
        // textEdited fires for typing, not for setText. The handler starts from m_step as it is at
        // that moment, not from the step at build time, so earlier edits are kept.
        connect(m_selector, &QLineEdit::textEdited, this, [this](const QString &text) {
            TapStep changed = std::get<TapStep>(m_step);
            changed.selector = text;
            store(changed);
        });
        column->addWidget(m_selector);
    } else if (const auto *type = std::get_if<TypeTextStep>(&m_step)) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        m_selector = field(QStringLiteral("Identifier"), type->selector, editor);
        m_selector->setFont(Fonts::style(TextStyle::Body, QFont::Normal, FontDesign::Monospaced));
        m_text = field(QStringLiteral("Eingabe"), type->text, editor);
        // Two fields share one step here: after "user" is typed as the identifier, the text
        // handler copies the step with "user" in it and changes just the text.
        connect(m_selector, &QLineEdit::textEdited, this, [this](const QString &text) {
            TypeTextStep changed = std::get<TypeTextStep>(m_step);
            changed.selector = text;
            store(changed);
        });
        connect(m_text, &QLineEdit::textEdited, this, [this](const QString &text) {
            TypeTextStep changed = std::get<TypeTextStep>(m_step);
            changed.text = text;
            store(changed);
        });
        line->addWidget(m_selector);
        line->addWidget(m_text);
        column->addLayout(line);
    } else if (const auto *wait = std::get_if<WaitStep>(&m_step)) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        m_seconds = field(QStringLiteral("Sekunden"), secondsText(wait->seconds), editor);
        m_seconds->setFixedWidth(secondsWidth);
        // Text that gives no number stays in the field and stores nothing: clearing a "2" leaves 2
        // seconds in the step until a new number is typed.
        connect(m_seconds, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (const std::optional<double> seconds = parseSeconds(text))
                store(WaitStep{*seconds});
        });
        line->addWidget(m_seconds);
        QLabel *unit = Labels::plain(QStringLiteral("s"), editor);
        Labels::setColour(unit, Colors::secondaryLabel(this));
        line->addWidget(unit);
        line->addStretch(1);
        column->addLayout(line);
    } else {
        const auto &swipe = std::get<SwipeStep>(m_step);
        column->addWidget(new StepTargetBadges(swipe.label, swipe.at, editor), 0, Qt::AlignLeft);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        m_selector = field(QStringLiteral("Identifier (optional)"), swipe.selector, editor);
        m_selector->setFont(monoCaption);
        m_selector->setMaximumWidth(swipeSelectorWidth);
        // Three quarters of the maximum in whole numbers: 220 * 3 / 4 is 165. The multiplication
        // has to come first, since 3 / 4 alone is 0.
        m_selector->setMinimumWidth(swipeSelectorWidth * 3 / 4);
        connect(m_selector, &QLineEdit::textEdited, this, [this](const QString &text) {
            SwipeStep changed = std::get<SwipeStep>(m_step);
            changed.selector = text;
            store(changed);
        });
        m_direction = new QComboBox(editor);
        for (SwipeDirection direction : directions)
            m_direction->addItem(directionTitle(direction));
        m_direction->setCurrentIndex(int(std::find(directions.begin(), directions.end(), swipe.direction) -
                                         directions.begin()));
        m_direction->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // activated comes from the user's choice alone, so the setCurrentIndex above, which for
        // Left selects item 2, writes no step.
        connect(m_direction, &QComboBox::activated, this, [this](int index) {
            SwipeStep changed = std::get<SwipeStep>(m_step);
            changed.direction = directions.at(size_t(index));
            store(changed);
        });
        line->addWidget(m_selector);
        line->addWidget(m_direction);
        line->addStretch(1);
        column->addLayout(line);
    }
    return editor;
}

} // namespace tsn
