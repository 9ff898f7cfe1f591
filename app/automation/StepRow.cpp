/*
 * Shows one step with the fields of its kind and lets rows be reordered by dragging. The
 * StepFields functions read or replace one field of a step, and field() turns a pair of them into
 * a Binding on m_step, so an edit writes a whole new step. Changes to the step arrive in follow,
 * which refreshes the direction picker or has buildEditor make new fields when the kind or target
 * differs. A drag carries m_dragID as text, and a drop hands the received text to the owner's
 * action.
 */
#include "app/automation/StepRow.h"

#include "app/kit/BoundLineEdit.h"
#include "app/kit/Colors.h"
#include "app/kit/DragScroll.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/LocaleEnv.h"
#include "app/kit/StepTargetBadges.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <cmath>

namespace tsn {

namespace StepFields {

// A wait gives an empty string. if constexpr leaves the other branch uncompiled for WaitStep, so
// that type needs no selector member. The cast hands std::visit the variant that ShotStep is based
// on.
QString identifier(const ShotStep &step)
{
    return std::visit(
        [](const auto &kind) -> QString {
            if constexpr (std::is_same_v<std::decay_t<decltype(kind)>, WaitStep>)
                return {};
            else
                return kind.selector;
        },
        static_cast<const ShotStep::variant &>(step));
}

// The visitor takes its alternative by value, so it changes a copy: the given step stays as it is
// and its other fields are carried over. A wait comes back unchanged.
ShotStep withIdentifier(const ShotStep &step, const QString &identifier)
{
    return std::visit(
        [&](auto kind) -> ShotStep {
            if constexpr (!std::is_same_v<decltype(kind), WaitStep>)
                kind.selector = identifier;
            return kind;
        },
        static_cast<const ShotStep::variant &>(step));
}

QString text(const ShotStep &step)
{
    const auto *typing = std::get_if<TypeTextStep>(&step);
    return typing ? typing->text : QString();
}

// A step of another kind comes back as it was, which the setter in field() recognises as no change
// and does not write.
ShotStep withText(const ShotStep &step, const QString &text)
{
    const auto *typing = std::get_if<TypeTextStep>(&step);
    if (!typing)
        return step;
    return TypeTextStep{typing->selector, text};
}

double seconds(const ShotStep &step)
{
    const auto *wait = std::get_if<WaitStep>(&step);
    return wait ? wait->seconds : 0;
}

// Ignores the given step and returns a wait whatever its kind was, so it fits only steps known to
// be waits; buildEditor binds it in its wait branch alone.
ShotStep withSeconds(const ShotStep &, double seconds) { return WaitStep{seconds}; }

SwipeDirection direction(const ShotStep &step)
{
    const auto *swipe = std::get_if<SwipeStep>(&step);
    return swipe ? swipe->direction : SwipeDirection::Up;
}

ShotStep withDirection(const ShotStep &step, SwipeDirection direction)
{
    const auto *swipe = std::get_if<SwipeStep>(&step);
    if (!swipe)
        return step;
    SwipeStep changed = *swipe;
    changed.direction = direction;
    return changed;
}

// Follows the order of the variant's alternatives, as StepEditorRow::kindTitle does; both have to
// change together when an alternative is added or moved. An index above 2 gets the swipe symbol.
Symbol icon(const ShotStep &step)
{
    switch (step.index()) {
    case 0:
        return "hand.tap";
    case 1:
        return "keyboard";
    case 2:
        return "clock";
    default:
        return "hand.draw";
    }
}

QString directionTitle(SwipeDirection direction)
{
    switch (direction) {
    case SwipeDirection::Up:
        return QStringLiteral("hoch");
    case SwipeDirection::Down:
        return QStringLiteral("runter");
    case SwipeDirection::Left:
        return QStringLiteral("links");
    case SwipeDirection::Right:
        return QStringLiteral("rechts");
    }
    return {};
}

// Under a German locale " 1,5 " is trimmed and gives 1.5. The finite test is needed because
// QLocale also accepts words such as "inf" and "nan" as numbers. Negative values pass through.
std::optional<double> parseSeconds(const QString &text, const QLocale &locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The shortest form that reads back as the same double: 3 prints as "3" and 0.1 as "0.1", or "0,1"
// in a German locale, with no trailing digits.
QString formatSeconds(double seconds, const QLocale &locale)
{
    return locale.toString(seconds, 'g', QLocale::FloatingPointShortest);
}

} // namespace StepFields

namespace {

// buildEditor and follow select a picker item by the direction's numeric value, while a choice by
// the user is looked up here by item index. Both agree only while this order matches the enum's
// values.
constexpr SwipeDirection swipeDirections[] = {SwipeDirection::Up, SwipeDirection::Down, SwipeDirection::Left,
                                         SwipeDirection::Right};

// A derived binding: reads and writes one field of the step, following the step.
template <typename T>
Binding<T> field(const Binding<ShotStep> &step, std::function<T(const ShotStep &)> read,
                 std::function<ShotStep(const ShotStep &, const T &)> write)
{
    return Binding<T>([step, read] { return read(step.value()); },
                      [step, write](const T &value) {
                          // The step is read at the time of writing, so a change made to another
                          // field in the meantime is kept. An equal step is not written, which
                          // spares observers a notification without a change.
                          const ShotStep current = step.value();
                          const ShotStep changed = write(current, value);
                          if (!(changed == current))
                              step.setValue(changed);
                      },
                      [step](QObject *context, std::function<void()> onChange) {
                          return step.observe(context, std::move(onChange));
                      });
}

// With targetLabel, gives what the badges show. Text and wait steps have no target and give
// nothing, so for them follow compares empty values and sees no difference.
std::optional<NormPoint> targetPoint(const ShotStep &step)
{
    if (const auto *tap = std::get_if<TapStep>(&step))
        return tap->at;
    if (const auto *swipe = std::get_if<SwipeStep>(&step))
        return swipe->at;
    return std::nullopt;
}

QString targetLabel(const ShotStep &step)
{
    if (const auto *tap = std::get_if<TapStep>(&step))
        return tap->label;
    if (const auto *swipe = std::get_if<SwipeStep>(&step))
        return swipe->label;
    return {};
}

// Fields inside the row leave drops to the row, which reorders; a text dropped into a
// field would otherwise be pasted there.
void leaveDropsToRow(QWidget *widget) { widget->setAcceptDrops(false); }

// Puts the widget into a box with 3 pixels above it and a stretch below, so it stays at the top
// when the editor makes the row taller. The box becomes the widget's parent and owns it.
QWidget *topPadded(QWidget *widget, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 3, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(widget);
    layout->addStretch();
    widget->setParent(box);
    return box;
}

} // namespace

StepRow::StepRow(Binding<ShotStep> step, QString dragID, Actions actions, QWidget *parent)
    : QWidget(parent), m_step(std::move(step)), m_dragID(std::move(dragID)), m_actions(std::move(actions))
{
    setAcceptDrops(true);
    setToolTip(QStringLiteral("Zum Umsortieren ziehen"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(8);

    const int symbolSize = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    // Created with an invalid colour; applyColours sets the real one here and again after a
    // palette change.
    m_handle = new SymbolView("line.3.horizontal", QColor(), symbolSize, this);
    m_handle->setCursor(Qt::OpenHandCursor);
    row->addWidget(topPadded(m_handle, this), 0, Qt::AlignTop);
    m_icon = new SymbolView(StepFields::icon(m_step.value()), QColor(), symbolSize, this);
    m_icon->setFixedWidth(20);
    row->addWidget(topPadded(m_icon, this), 0, Qt::AlignTop);

    auto *slot = new QWidget(this);
    m_editorSlot = new QVBoxLayout(slot);
    m_editorSlot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(slot, 0, Qt::AlignTop);
    row->addSpacing(8);
    row->addStretch(1);

    m_pause = new QToolButton(this);
    m_pause->setAutoRaise(true);
    m_pause->setPopupMode(QToolButton::InstantPopup);
    m_pause->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_pause->setToolTip(QStringLiteral("Pause einfügen"));
    m_pause->setAccessibleName(QStringLiteral("Pause einfügen"));
    auto *menu = new QMenu(m_pause);
    // The owner may leave an action unset. Each one is tested before the call, since an empty
    // std::function throws.
    menu->addAction(QStringLiteral("Pause davor"), this, [this] {
        if (m_actions.insertWaitBefore)
            m_actions.insertWaitBefore();
    });
    menu->addAction(QStringLiteral("Pause danach"), this, [this] {
        if (m_actions.insertWaitAfter)
            m_actions.insertWaitAfter();
    });
    m_pause->setMenu(menu);
    row->addWidget(m_pause, 0, Qt::AlignTop);

    m_delete = new QToolButton(this);
    m_delete->setAutoRaise(true);
    m_delete->setToolTip(QString());
    m_delete->setAccessibleName(QStringLiteral("Schritt löschen"));
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (m_actions.remove)
            m_actions.remove();
    });
    row->addWidget(m_delete, 0, Qt::AlignTop);

    // Has to come after the handle, the icon and both buttons exist, because buildEditor ends in
    // applyColours, which touches all of them.
    buildEditor();
    applyColours();
    // Observing starts last, so follow cannot run on a row that is still being built.
    m_step.observe(this, [this] { follow(); });
}

QLineEdit *StepRow::makeIdentifierField(QWidget *parent)
{
    // The qualified tsn::field is needed: the local variable named field already hides the
    // function template inside its own initialiser.
    auto *field = boundLineEdit(tsn::field<QString>(m_step, StepFields::identifier, StepFields::withIdentifier),
                                QStringLiteral("Identifier (optional)"), parent);
    field->setFont(Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced));
    field->setMaximumWidth(280);
    field->setMinimumWidth(180);
    leaveDropsToRow(field);
    return field;
}

// Replaces the whole editor with one for the current step. It runs from the constructor and from
// follow. The row's own fields change neither kind, label nor point, so typing does not delete the
// field being typed in.
void StepRow::buildEditor()
{
    // Deleting the editor deletes its child fields too, so the pointers to them are cleared before
    // anything can use them; a kind without a given field leaves that pointer null.
    delete m_editor;
    m_identifier = m_text = m_seconds = nullptr;
    m_direction = nullptr;
    m_badges = nullptr;

    const ShotStep step = m_step.value();
    // These three values record what the editor was built for; follow compares them with the new
    // step to decide on a rebuild.
    m_kind = step.index();
    m_targetLabel = targetLabel(step);
    m_targetPoint = targetPoint(step);
    m_icon->setSymbol(StepFields::icon(step));

    m_editor = new QWidget(m_editorSlot->parentWidget());
    if (std::holds_alternative<WaitStep>(step)) {
        auto *line = new QHBoxLayout(m_editor);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(Labels::plain(QStringLiteral("Warten"), m_editor));
        // One locale is captured for both printing and parsing, so a shown "1,5" is read back as
        // 1.5 and not by other rules.
        const QLocale locale = Env<QLocale>::of(this);
        const Binding<QString> text = field<QString>(
            m_step, [locale](const ShotStep &s) { return StepFields::formatSeconds(StepFields::seconds(s), locale); },
            [locale](const ShotStep &s, const QString &typed) {
                // Unfinished or invalid input returns the step as it was, so the binding writes
                // nothing and the last valid number stays in force.
                const std::optional<double> parsed = StepFields::parseSeconds(typed, locale);
                return parsed ? StepFields::withSeconds(s, *parsed) : s;
            });
        // A typed "1,50" is stored as 1.5 and prints as "1,5". Text written back during typing
        // would therefore change under the cursor, hence the sync mode.
        m_seconds = boundLineEdit(text, QStringLiteral("Sekunden"), m_editor, BoundLineEditSync::WhenNotFocused);
        m_seconds->setAccessibleName(QStringLiteral("Sekunden"));
        m_seconds->setFixedWidth(80);
        leaveDropsToRow(m_seconds);
        line->addWidget(m_seconds);
        QLabel *unit = Labels::plain(QStringLiteral("s"), m_editor);
        // applyColours finds the label by this name and gives it the secondary colour.
        unit->setObjectName(QStringLiteral("secondary"));
        line->addWidget(unit);
    } else {
        auto *column = new QVBoxLayout(m_editor);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        if (std::holds_alternative<TypeTextStep>(step)) {
            m_identifier = makeIdentifierField(m_editor);
            column->addWidget(m_identifier);
            m_text = boundLineEdit(field<QString>(m_step, StepFields::text, StepFields::withText), QStringLiteral("Text"),
                                   m_editor);
            m_text->setMaximumWidth(320);
            m_text->setMinimumWidth(200);
            leaveDropsToRow(m_text);
            column->addWidget(m_text);
        } else {
            m_badges = new StepTargetBadges(m_targetLabel, m_targetPoint, m_editor);
            column->addWidget(m_badges, 0, Qt::AlignLeft);
            m_identifier = makeIdentifierField(m_editor);
            if (std::holds_alternative<SwipeStep>(step)) {
                auto *line = new QHBoxLayout;
                line->setSpacing(8);
                line->addWidget(m_identifier);
                m_direction = new QComboBox(m_editor);
                m_direction->setAccessibleName(QStringLiteral("Richtung"));
                m_direction->setFixedWidth(110);
                for (SwipeDirection direction : swipeDirections)
                    m_direction->addItem(StepFields::directionTitle(direction), QVariant::fromValue(int(direction)));
                m_direction->setCurrentIndex(int(StepFields::direction(step)));
                leaveDropsToRow(m_direction);
                // activated fires also when the current item is chosen again; the comparison keeps
                // that from writing an equal step.
                connect(m_direction, &QComboBox::activated, this, [this](int index) {
                    const ShotStep current = m_step.value();
                    const ShotStep changed = StepFields::withDirection(current, swipeDirections[index]);
                    if (!(changed == current))
                        m_step.setValue(changed);
                });
                line->addWidget(m_direction);
                line->addStretch();
                column->addLayout(line);
            } else {
                column->addWidget(m_identifier, 0, Qt::AlignLeft);
            }
        }
    }
    m_editorSlot->addWidget(m_editor);
    // The new editor's labels have no colours yet, and the constructor's own call came too early
    // for editors built later by follow.
    applyColours();
}

void StepRow::follow()
{
    const ShotStep step = m_step.value();
    // A label or point is compared as well as the kind because the badges get both only when they
    // are built; a changed target therefore needs a new editor.
    if (step.index() != m_kind || targetLabel(step) != m_targetLabel || targetPoint(step) != m_targetPoint) {
        buildEditor();
        return;
    }
    // The line edits have bindings of their own, but the picker does not and is set by hand.
    // setCurrentIndex does not emit activated, so this writes nothing back.
    if (m_direction)
        m_direction->setCurrentIndex(int(StepFields::direction(step)));
}

QMimeData *StepRow::makeMimeData() const
{
    auto *data = new QMimeData;
    data->setText(m_dragID);
    return data;
}

QPixmap StepRow::dragPreview() const
{
    const ShotStep step = m_step.value();
    const QFont font = Fonts::style(TextStyle::Body);
    const int symbolSize = Symbols::sizeFor(font);
    const QFontMetrics metrics(font);
    const QString summary = step.summaryText();
    // Padding, symbol, gap, text, padding: a symbol of 16 and a text of 100 give 12 + 16 + 8 + 100
    // + 12 = 148. With a font height of 18 the height is 8 + 18 + 8 = 34.
    const int width = 12 + symbolSize + 8 + metrics.horizontalAdvance(summary) + 12;
    const int height = 8 + std::max(symbolSize, metrics.height()) + 8;
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels, then drawn in logical ones: at a ratio of 2, a preview of 148 by
    // 34 takes 296 by 68 pixels. Without the ratio set on the pixmap, the drawing would fill only
    // a quarter of it.
    QPixmap pixmap(QSize(width, height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.92);
    painter.setBrush(material);
    painter.drawRoundedRect(QRectF(0, 0, width, height), 10, 10);
    Symbols::paint(painter, QRectF(12, (height - symbolSize) / 2.0, symbolSize, symbolSize), StepFields::icon(step),
                   Colors::accent(this));
    painter.setFont(font);
    painter.setPen(Colors::label(this));
    painter.drawText(QRectF(12 + symbolSize + 8, 0, width, height), Qt::AlignVCenter | Qt::AlignLeft, summary);
    return pixmap;
}

void StepRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

// Starts a drag once the pointer has moved far enough from the press with the left button down.
// The button test also covers an m_pressed left over from a plain click, since it is not cleared
// on release.
void StepRow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Cleared before exec, which runs its own event loop until the drop; further moves then need a
    // new press to start another drag.
    m_pressed = false;
    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data.
    drag->setMimeData(makeMimeData());
    const QPixmap preview = dragPreview();
    drag->setPixmap(preview);
    // Grips the preview 12 pixels from its left edge and at half its height. The size is taken in
    // logical pixels, as the hot spot is; the raw pixmap size would be too large on a scaled
    // screen.
    drag->setHotSpot(QPoint(12, preview.deviceIndependentSize().toSize().height() / 2));
    // A long shot's list scrolls at its edges and with the wheel while the row is dragged.
    const DragScroll scroll(this);
    // Blocks until the drag ends, so the local scroll helper lives exactly as long as the drag
    // does.
    drag->exec(Qt::MoveAction);
}

// Any text is accepted, not just the id of a row, and the row's own id is no exception: dropping a
// row on itself calls the drop action with that id.
void StepRow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void StepRow::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void StepRow::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Accepted before the action runs, and nothing of the row or the event is used after it, so
    // the action is free to reorder the list.
    event->acceptProposedAction();
    if (m_actions.drop)
        m_actions.drop(event->mimeData()->text());
}

void StepRow::changeEvent(QEvent *event)
{
    // The colours are drawn into the icons, so a switch between light and dark needs new icons and
    // not just a repaint.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

// Also run after each rebuild of the editor. The pause icon uses the smaller footnote size and the
// delete icon the body size, each with a matching icon size on its button.
void StepRow::applyColours()
{
    m_handle->setColour(Colors::tertiaryLabel(this));
    m_icon->setColour(Colors::secondaryLabel(this));
    const int size = Symbols::sizeFor(Fonts::style(TextStyle::Body));
    const int small = Symbols::sizeFor(Fonts::style(TextStyle::Footnote));
    m_pause->setIcon(Symbols::icon("clock.badge.plus", Colors::secondaryLabel(this), small));
    m_pause->setIconSize(QSize(small, small));
    m_delete->setIcon(Symbols::icon("minus.circle", Colors::red(), size));
    m_delete->setIconSize(QSize(size, size));
    if (m_editor) {
        for (QLabel *label : m_editor->findChildren<QLabel *>(QStringLiteral("secondary")))
            Labels::setColour(label, Colors::secondaryLabel(this));
    }
}

} // namespace tsn
