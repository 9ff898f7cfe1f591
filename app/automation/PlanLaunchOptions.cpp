/*
 * Builds the editor rows for a plan's flag selections, variables and arguments and keeps them in
 * step with the bound plan. An edit goes through change(), which writes an altered copy back
 * through the binding. The plan's observer then calls follow(), which refreshes the flag rows in
 * place and rebuilds the variable or argument rows only when their ids or their number no longer
 * match. So typing into a field leaves its row standing, while adding or removing an entry
 * replaces the rows of that group. Whether the disclosure is open travels through a binding of its
 * own.
 */
#include "app/automation/PlanLaunchOptions.h"

#include "app/kit/BoundLineEdit.h"
#include "app/kit/Colors.h"
#include "app/kit/DisclosureLine.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Surface.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace tsn {

namespace {

QLabel *secondaryLabel(const QString &text, QWidget *parent, const QFont &font = Fonts::style(TextStyle::Body))
{
    QLabel *label = Labels::plain(text, parent);
    Labels::setStyle(label, font, Colors::secondaryLabel(parent));
    label->setWordWrap(true);
    return label;
}

// The flag row's rounded backing in the quaternary fill.
class FlagRowBacking : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = Colors::quaternaryLabel(this);
        // Scales the colour's own alpha instead of replacing it: an alpha of 0.2 becomes 0.07.
        fill.setAlphaF(fill.alphaF() * 0.35);
        painter.setBrush(fill);
        painter.drawPath(Surface::shape(QRectF(rect()), 10));
    }
};

QToolButton *smallAddButton(const QString &title, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(Labels::plainActionText(title));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const int size = Symbols::sizeFor(Fonts::style(TextStyle::Footnote));
    button->setIcon(Symbols::icon("plus", Colors::label(parent), size));
    button->setIconSize(QSize(size, size));
    button->setFont(Fonts::style(TextStyle::Footnote));
    return button;
}

// Empties a list of row widgets and schedules the widgets for deletion. Each row is hidden first
// because it stays a child of its page until the event loop carries out the deletion, and would
// otherwise show next to its replacement.
template <typename Item>
void clearRows(QList<Item *> &rows)
{
    // Later: the change may come from a row's own remove button, still on the stack.
    for (Item *row : std::as_const(rows)) {
        row->hide();
        row->deleteLater();
    }
    rows.clear();
}

} // namespace

PlanLaunchOptions::PlanLaunchOptions(Binding<ScreenshotPlan> plan, QList<LaunchFlag> availableFlags,
                                     Binding<bool> showAdvancedLaunch, QWidget *parent)
    : QWidget(parent), m_plan(std::move(plan)), m_flags(std::move(availableFlags)),
      m_showAdvanced(std::move(showAdvancedLaunch))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_flagsCaption = secondaryLabel(
        QStringLiteral("Von der App unterstützte Flags, werden beim Start gesetzt (Lauf und Recorder)."), this,
        Fonts::style(TextStyle::Caption));
    column->addWidget(m_flagsCaption);
    m_flagsLayout = new QVBoxLayout;
    m_flagsLayout->setSpacing(6);
    column->addLayout(m_flagsLayout);

    auto *disclosureLine = new DisclosureLine("terminal", QStringLiteral("Eigene Variablen & Argumente"),
                                              Fonts::style(TextStyle::Subheadline, QFont::Medium), this);
    m_disclosure = disclosureLine->toggle();
    m_disclosureLine = disclosureLine;
    column->addWidget(m_disclosureLine);

    m_custom = new QWidget(this);
    auto *custom = new QVBoxLayout(m_custom);
    custom->setContentsMargins(0, 6, 0, 0);
    custom->setSpacing(10);
    custom->addWidget(secondaryLabel(QStringLiteral("Variablen liest die App über ProcessInfo (z. B. PREMIUM = 1), "
                                                    "Argumente über CommandLine (z. B. -isAdFreeActive true)."),
                                     m_custom, Fonts::style(TextStyle::Caption)));
    custom->addWidget(secondaryLabel(QStringLiteral("Variablen"), m_custom,
                                     Fonts::style(TextStyle::Caption, QFont::DemiBold)));
    m_variablesLayout = new QVBoxLayout;
    m_variablesLayout->setSpacing(6);
    custom->addLayout(m_variablesLayout);
    auto *addVariableButton = smallAddButton(QStringLiteral("Variable"), m_custom);
    connect(addVariableButton, &QToolButton::clicked, this, [this] { addVariable(); });
    custom->addWidget(addVariableButton, 0, Qt::AlignLeft);
    auto *argumentsHeading = secondaryLabel(QStringLiteral("Argumente"), m_custom,
                                            Fonts::style(TextStyle::Caption, QFont::DemiBold));
    argumentsHeading->setContentsMargins(0, 4, 0, 0);
    custom->addWidget(argumentsHeading);
    m_argumentsLayout = new QVBoxLayout;
    m_argumentsLayout->setSpacing(6);
    custom->addLayout(m_argumentsLayout);
    auto *addArgumentButton = smallAddButton(QStringLiteral("Argument"), m_custom);
    connect(addArgumentButton, &QToolButton::clicked, this, [this] { addArgument(); });
    custom->addWidget(addArgumentButton, 0, Qt::AlignLeft);
    column->addWidget(m_custom);

    // A click both shows or hides the editor and stores the new state. A change from outside
    // reaches this handler too, through setChecked(), and then writes back the value just read.
    connect(m_disclosure, &QToolButton::toggled, this, [this](bool open) {
        m_custom->setVisible(open);
        m_showAdvanced.setValue(open);
    });
    // Visibility is set here as well as in the toggled handler, because setChecked() emits nothing
    // when the button already has that state; a disclosure closed from the start would otherwise
    // leave the editor showing.
    const auto followDisclosure = [this] {
        const bool open = m_showAdvanced.value();
        m_disclosure->setChecked(open);
        m_custom->setVisible(open);
    };
    followDisclosure();
    m_showAdvanced.observe(this, followDisclosure);

    // The layouts and m_custom have to exist by now: rebuildFlags() ends in follow(), which
    // compares the plan with the still empty id and field lists and so may already build variable
    // and argument rows.
    rebuildFlags();
    rebuildVariables();
    rebuildArguments();
    m_plan.observe(this, [this] { follow(); });
}

void PlanLaunchOptions::setAvailableFlags(QList<LaunchFlag> availableFlags)
{
    m_flags = std::move(availableFlags);
    rebuildFlags();
}

// The one way the launch options are written. The edit works on a copy, which is stored only when
// it differs from the current plan, so an edit without effect, such as removing an unknown id,
// causes no write.
void PlanLaunchOptions::change(const std::function<void(ScreenshotPlan &)> &edit)
{
    const ScreenshotPlan current = m_plan.value();
    ScreenshotPlan changed = current;
    edit(changed);
    if (!(changed == current))
        m_plan.setValue(changed);
}

QString PlanLaunchOptions::flagSelection(const QString &arg) const { return m_plan.value().flagSelections.value(arg); }

void PlanLaunchOptions::setFlagSelection(const QString &arg, const QString &value)
{
    change([&](ScreenshotPlan &plan) { LaunchFlagsManifest::select(plan.flagSelections, arg, value); });
}

void PlanLaunchOptions::addVariable()
{
    // The new id is what tells this variable from the others while key and value are still empty;
    // its row finds it by that id.
    change([](ScreenshotPlan &plan) { plan.launchVariables.append(LaunchVariable{QUuid::createUuid(), {}, {}}); });
}

void PlanLaunchOptions::removeVariable(const QUuid &id)
{
    change([&](ScreenshotPlan &plan) {
        // Matching by id keeps this right even if the order has changed since the row was built.
        plan.launchVariables.removeIf([&](const LaunchVariable &variable) { return variable.id == id; });
    });
}

void PlanLaunchOptions::addArgument()
{
    // An empty argument is a real entry: it raises the count from, say, 2 to 3, which is how
    // follow() notices that a row is needed.
    change([](ScreenshotPlan &plan) { plan.launchArguments.append(QString()); });
}

void PlanLaunchOptions::removeArgument(qsizetype at)
{
    change([&](ScreenshotPlan &plan) {
        // A position outside the list is ignored. Removing position 1 of "-a, -b, -c" leaves "-a,
        // -c", and "-c" moves up to position 1.
        if (at >= 0 && at < plan.launchArguments.size())
            plan.launchArguments.removeAt(at);
    });
}

QToolButton *PlanLaunchOptions::removeButton(const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    const int size = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    button->setIcon(Symbols::icon("minus.circle.fill", Colors::secondaryLabel(this), size));
    button->setIconSize(QSize(size, size));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

void PlanLaunchOptions::rebuildFlags()
{
    // Unlike clearRows(), this deletes the rows at once and their child controls with them, so
    // pointers taken from flagRows() before are invalid afterwards. It is reached from the
    // constructor and setAvailableFlags(), not from follow(); it must not run inside a signal of a
    // control in one of these rows.
    for (const FlagRow &row : std::as_const(m_flagRows))
        delete row.row;
    m_flagRows.clear();
    m_flagsCaption->setVisible(!m_flags.isEmpty());
    // The gap of 6 sets the disclosure off from the flag rows; without flags the caption is hidden
    // as well and the gap goes.
    m_disclosureLine->setContentsMargins(0, m_flags.isEmpty() ? 0 : 6, 0, 0);
    for (const LaunchFlag &flag : std::as_const(m_flags)) {
        FlagRow entry;
        entry.arg = flag.arg;
        entry.row = new FlagRowBacking(this);
        auto *line = new QHBoxLayout(entry.row);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(12);
        entry.state = new SymbolView("circle", QColor(), Symbols::sizeFor(Fonts::style(TextStyle::Body)), entry.row);
        line->addWidget(entry.state);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        // Both texts come from the project's manifest: shown as plain text, and never
        // wider than the page gives them (a long label elides, a long help wraps).
        entry.label = new ElidedLabel(flag.label, Qt::ElideRight, entry.row);
        entry.label->setFont(Fonts::style(TextStyle::Callout, QFont::Medium));
        texts->addWidget(entry.label);
        if (flag.help && !flag.help->isEmpty()) {
            entry.help = secondaryLabel(*flag.help, entry.row, Fonts::style(TextStyle::Caption));
            // Wrapped at the width it gets; a word longer than that cannot widen the row.
            // (The label keeps its height-for-width, which it stores in its policy.)
            QSizePolicy policy = entry.help->sizePolicy();
            policy.setHorizontalPolicy(QSizePolicy::Ignored);
            entry.help->setSizePolicy(policy);
            texts->addWidget(entry.help);
        }
        // The texts take the spare width, so the controls, each 190 wide, line up at the right
        // edge from row to row.
        line->addLayout(texts, 1);
        line->addSpacing(12);
        // Copied because the handlers below outlive the loop, while `flag` refers to an element of
        // m_flags, which setAvailableFlags() replaces.
        const QString arg = flag.arg;
        if (flag.type == LaunchFlagType::String) {
            const Binding<ScreenshotPlan> plan = m_plan;
            // Reads straight from the plan but writes through setFlagSelection(), which trims. The
            // stored text can therefore differ from the typed one, "abc " becoming "abc", and a
            // refresh in the middle of typing would change the text under the cursor; hence
            // WhenNotFocused.
            entry.field = boundLineEdit(Binding<QString>([plan, arg] { return plan.value().flagSelections.value(arg); },
                                                         [this, arg](const QString &value) { setFlagSelection(arg, value); },
                                                         [plan](QObject *context, std::function<void()> onChange) {
                                                             return plan.observe(context, std::move(onChange));
                                                         }),
                                        QStringLiteral("Wert"), entry.row, BoundLineEditSync::WhenNotFocused);
            entry.field->setFixedWidth(190);
            line->addWidget(entry.field);
        } else {
            entry.picker = new QComboBox(entry.row);
            entry.picker->setFixedWidth(190);
            entry.picker->setAccessibleName(flag.label);
            // A choice without a value carries an empty string, which equals what
            // flagSelections.value() gives for a flag that is not set. That lets follow() find the
            // entry with findData(), and picking it clears the selection.
            for (const LaunchFlagsManifest::Choice &choice : LaunchFlagsManifest::choices(flag))
                entry.picker->addItem(choice.title, choice.value.value_or(QString()));
            // activated() is emitted for a choice by the user, not for setCurrentIndex(). With
            // currentIndexChanged(), follow() would write to the plan while showing it and could
            // overwrite a stored value that the picker does not offer.
            connect(entry.picker, &QComboBox::activated, this, [this, arg, picker = entry.picker](int index) {
                setFlagSelection(arg, picker->itemData(index).toString());
            });
            line->addWidget(entry.picker);
        }
        m_flagsLayout->addWidget(entry.row);
        m_flagRows.append(entry);
    }
    // The new rows do not show the stored selections yet; follow() sets their icons and pickers.
    follow();
}

// Replaces the variable rows together with the lists that run parallel to them: the same index in
// rows, fields and ids means the same variable. follow() calls this when the ids change, not when
// a key or value does, so a field keeps its focus and cursor while the user types.
void PlanLaunchOptions::rebuildVariables()
{
    clearRows(m_variableRows);
    m_variableFields.clear();
    m_variableIDs.clear();
    const Binding<ScreenshotPlan> plan = m_plan;
    const auto observe = [plan](QObject *context, std::function<void()> onChange) {
        return plan.observe(context, std::move(onChange));
    };
    for (const LaunchVariable &variable : m_plan.value().launchVariables) {
        const QUuid id = variable.id;
        auto *row = new QWidget(m_custom);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // Makes a text binding for one member of the variable with this id; the member pointer
        // selects key or value, so both fields share the code. The variable is looked up anew on
        // each read and write, since its position in the plan may have changed.
        const auto member = [plan, id, this, observe](QString LaunchVariable::*field) {
            return Binding<QString>(
                [plan, id, field] {
                    for (const LaunchVariable &each : plan.value().launchVariables) {
                        if (each.id == id)
                            return each.*field;
                    }
                    // A removed row lives on until its deferred deletion and may still ask for its
                    // variable; it then gets an empty text.
                    return QString();
                },
                [this, id, field](const QString &value) {
                    change([&](ScreenshotPlan &changed) {
                        for (LaunchVariable &each : changed.launchVariables) {
                            // Without a match the copy stays equal to the plan and change() writes
                            // nothing, so a late edit from a removed row cannot bring its variable
                            // back.
                            if (each.id == id)
                                each.*field = value;
                        }
                    });
                },
                observe);
        };
        auto *key = boundLineEdit(member(&LaunchVariable::key), QStringLiteral("Name"), row);
        key->setMaximumWidth(200);
        line->addWidget(key);
        line->addWidget(secondaryLabel(QStringLiteral("="), row));
        auto *value = boundLineEdit(member(&LaunchVariable::value), QStringLiteral("Wert"), row);
        value->setMaximumWidth(140);
        line->addWidget(value);
        auto *remove = removeButton(QStringLiteral("Variable entfernen"), row);
        connect(remove, &QToolButton::clicked, this, [this, id] { removeVariable(id); });
        line->addWidget(remove);
        line->addStretch(1);
        m_variablesLayout->addWidget(row);
        m_variableRows.append(row);
        m_variableFields.append(std::pair<QLineEdit *, QLineEdit *>(key, value));
        // follow() compares this list with the plan; an id left out here would make it rebuild the
        // rows at every change.
        m_variableIDs.append(id);
    }
}

// Arguments are plain strings without an id, so each row is tied to a position. That holds because
// follow() rebuilds the rows whenever the number of arguments changes.
void PlanLaunchOptions::rebuildArguments()
{
    clearRows(m_argumentRows);
    m_argumentFields.clear();
    const Binding<ScreenshotPlan> plan = m_plan;
    const qsizetype count = m_plan.value().launchArguments.size();
    for (qsizetype at = 0; at < count; ++at) {
        auto *row = new QWidget(m_custom);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // QList::value() gives an empty string past the end, so a row awaiting deletion can still
        // read after its argument has gone.
        auto *field = boundLineEdit(Binding<QString>([plan, at] { return plan.value().launchArguments.value(at); },
                                                     [this, at](const QString &value) {
                                                         change([&](ScreenshotPlan &changed) {
                                                             // The list may have become shorter since the row was
                                                             // built. Position 2 in a list of 2 is dropped; `at`
                                                             // starts at 0, so the upper bound is the only one to
                                                             // test.
                                                             if (at < changed.launchArguments.size())
                                                                 changed.launchArguments[at] = value;
                                                         });
                                                     },
                                                     [plan](QObject *context, std::function<void()> onChange) {
                                                         return plan.observe(context, std::move(onChange));
                                                     }),
                                    QStringLiteral("-flag wert"), row);
        field->setFont(Fonts::style(TextStyle::Callout, QFont::Normal, FontDesign::Monospaced));
        field->setMaximumWidth(360);
        field->setMinimumWidth(240);
        line->addWidget(field);
        auto *remove = removeButton(QStringLiteral("Argument entfernen"), row);
        connect(remove, &QToolButton::clicked, this, [this, at] { removeArgument(at); });
        line->addWidget(remove);
        line->addStretch(1);
        m_argumentsLayout->addWidget(row);
        m_argumentRows.append(row);
        m_argumentFields.append(field);
    }
}

// Brings the page in line with the plan after a change. Flag rows are updated in place, as their
// set depends on the manifest and not on the plan; variable and argument rows are replaced only
// when the comparison below finds a difference.
void PlanLaunchOptions::follow()
{
    const ScreenshotPlan plan = m_plan.value();
    for (const FlagRow &row : std::as_const(m_flagRows)) {
        const QString value = plan.flagSelections.value(row.arg);
        const bool set = !value.isEmpty();
        row.state->setSymbol(set ? Symbol("checkmark.circle.fill") : Symbol("circle"));
        row.state->setColour(set ? Colors::accent(this) : Colors::quaternaryLabel(this));
        if (row.picker) {
            const int index = row.picker->findData(value);
            // A value the picker does not offer (the manifest changed) shows as not set
            // but stays stored until the user picks another.
            row.picker->setCurrentIndex(index >= 0 ? index : 0);
        }
    }
    QList<QUuid> ids;
    for (const LaunchVariable &variable : plan.launchVariables)
        ids.append(variable.id);
    // The lists are compared in order, so a reordering rebuilds too: "A, B" against "B, A" differs
    // although the count is the same.
    if (ids != m_variableIDs)
        rebuildVariables();
    // Only the count can be compared here. Two arguments against three fields rebuild the rows;
    // three against three leave a changed text to the field's own binding.
    if (plan.launchArguments.size() != m_argumentFields.size())
        rebuildArguments();
}

} // namespace tsn
