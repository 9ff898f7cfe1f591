#include "tests/support/LayoutCheck.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTest>

#include <optional>

namespace tsn::test {

namespace {

enum Check : unsigned {
    TextCheck = 1,
    MinimumCheck = 2,
    WindowCheck = 4,
    ClipCheck = 8,
    OverlapCheck = 16,
    AllChecks = 31,
};

// The checks `widget` opts out of for itself and what it holds.
unsigned exemptions(const QWidget *widget)
{
    const QVariant value = widget->property(layoutCheckExempt);
    if (!value.isValid())
        return 0;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? unsigned(AllChecks) : 0u;
    unsigned checks = 0;
    for (const QString &name : value.toString().split(u',', Qt::SkipEmptyParts)) {
        const QString word = name.trimmed();
        if (word == QLatin1String("text"))
            checks |= TextCheck;
        else if (word == QLatin1String("minimum"))
            checks |= MinimumCheck;
        else if (word == QLatin1String("window"))
            checks |= WindowCheck;
        else if (word == QLatin1String("clip"))
            checks |= ClipCheck;
        else if (word == QLatin1String("overlap"))
            checks |= OverlapCheck;
        else
            qWarning("%s: unknown check \"%s\" on %s", layoutCheckExempt, qPrintable(word), widget->metaObject()->className());
    }
    return checks;
}

// The text a user reads on `widget`, as plain text; empty for none.
QString shownText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    return {};
}

QString geometryText(QRect rect)
{
    return QStringLiteral("%1,%2 %3×%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QString sizeText(QSize size) { return QStringLiteral("%1×%2").arg(size.width()).arg(size.height()); }

// "QLabel 'title' "Mastersprache …" at 24,310 180×17 in SettingsSelectionRow": class,
// object name, the start of its text, geometry in its window and the nearest ancestor
// that is more than a plain container.
QString describe(const QWidget *widget)
{
    QString line = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        line += QStringLiteral(" '%1'").arg(widget->objectName());
    QString text = shownText(widget).simplified();
    if (text.size() > 48)
        text = text.left(45) + QStringLiteral("...");
    if (!text.isEmpty())
        line += QStringLiteral(" \"%1\"").arg(text);
    const QWidget *window = widget->window();
    line += QStringLiteral(" at ") + geometryText(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        const QString name = QString::fromLatin1(up->metaObject()->className());
        if (!up->objectName().isEmpty() || (name != QLatin1String("QWidget") && name != QLatin1String("QFrame"))) {
            line += QStringLiteral(" in ") + name;
            if (!up->objectName().isEmpty())
                line += QStringLiteral(" '%1'").arg(up->objectName());
            break;
        }
    }
    return line;
}

bool isViewport(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

bool isFadedOut(const QWidget *widget)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect && effect->isEnabled() && effect->opacity() <= 0.0;
}

bool isManagedIn(QLayout *layout, const QWidget *widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (QLayout *inner = item->layout(); inner && isManagedIn(inner, widget))
            return true;
    }
    return false;
}

// A shadow, veil or ring: placed by its owner rather than a layout and blind to the
// mouse. It may hang over its parent's edges and is no control that could be squeezed.
bool isDecoration(const QWidget *widget)
{
    if (!widget->testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    const QWidget *parent = widget->parentWidget();
    return !parent || !parent->layout() || !isManagedIn(parent->layout(), widget);
}

// The width of `text` as a button draws it ("&" marks a shortcut and takes no room).
int textWidth(const QWidget *widget, const QString &text)
{
    return widget->fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

// The room a button's text needs, and the room its style gives the text; nothing for a
// button that draws its own face or shows no text.
struct TextRoom {
    QSize needed;
    QSize given;
};

std::optional<TextRoom> buttonTextRoom(const QAbstractButton *button)
{
    const QString text = button->text();
    if (text.isEmpty())
        return std::nullopt;
    const QStyle *style = button->style();
    const QFontMetrics metrics = button->fontMetrics();
    const bool hasIcon = !button->icon().isNull();
    const QSize iconSize = button->iconSize();
    QSize needed(textWidth(button, text), metrics.height());

    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.features = QStyleOptionButton::None;
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        option.text = text;
        option.icon = push->icon();
        option.iconSize = iconSize;
        if (hasIcon)
            needed = QSize(needed.width() + iconSize.width() + 4, std::max(needed.height(), iconSize.height()));
        if (push->menu())
            needed.rwidth() += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
        // The contents rectangle runs up to the frame: a text that fills it touches the
        // border. The style's margin round the text is part of what the text needs.
        if (!push->isFlat())
            needed.rwidth() += style->pixelMetric(QStyle::PM_ButtonMargin, &option, push);
        return TextRoom{needed, style->subElementRect(QStyle::SE_PushButtonContents, &option, push).size()};
    }
    if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        Qt::ToolButtonStyle shape = tool->toolButtonStyle();
        if (shape == Qt::ToolButtonFollowStyle)
            shape = Qt::ToolButtonStyle(style->styleHint(QStyle::SH_ToolButtonStyle, nullptr, tool));
        // Without an icon or arrow every style draws the text alone, whatever the shape.
        const bool textOnly = (!hasIcon && tool->arrowType() == Qt::NoArrow) || shape == Qt::ToolButtonTextOnly;
        if (!textOnly && shape == Qt::ToolButtonIconOnly)
            return std::nullopt;
        if (!textOnly && shape == Qt::ToolButtonTextBesideIcon)
            needed = QSize(needed.width() + iconSize.width() + 4, std::max(needed.height(), iconSize.height()));
        else if (!textOnly && shape == Qt::ToolButtonTextUnderIcon)
            needed = QSize(std::max(needed.width(), iconSize.width()), needed.height() + iconSize.height() + 4);
        QStyleOption option;
        option.initFrom(tool);
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
        QSize given = tool->size() - QSize(2 * frame, 2 * frame);
        if (tool->popupMode() == QToolButton::MenuButtonPopup && tool->menu())
            given.rwidth() -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, tool);
        return TextRoom{needed, given};
    }
    const bool isCheck = qobject_cast<const QCheckBox *>(button) != nullptr;
    if (isCheck || qobject_cast<const QRadioButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = iconSize;
        if (hasIcon)
            needed = QSize(needed.width() + iconSize.width() + 4, std::max(needed.height(), iconSize.height()));
        const QStyle::SubElement contents = isCheck ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        return TextRoom{needed, style->subElementRect(contents, &option, button).size()};
    }
    return std::nullopt;
}

// Why a button's text, or a label's that names a shortcut for its buddy, does not read as
// written: a single "&" marks a shortcut key there, shows as an underline under the next
// letter and is gone itself ("Anlegen & lokal setzen" reads "Anlegen _lokal setzen").
// Empty when it reads as written. The screens give no control a shortcut key this way;
// Qt's own dialogs and standard buttons, in Qt's own words, do on purpose.
QString shortcutMark(QWidget *widget)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (!button && !(label && label->buddy()))
        return {};
    const QWidget *window = widget->window();
    if (window->inherits("QFileDialog") || window->inherits("QColorDialog") || window->inherits("QFontDialog"))
        return {};
    if (const auto *box = qobject_cast<const QDialogButtonBox *>(widget->parentWidget());
        box && button && box->standardButton(const_cast<QAbstractButton *>(button)) != QDialogButtonBox::NoButton)
        return {};
    const QString text = shownText(widget);
    if (QKeySequence::mnemonic(text).isEmpty())
        return {};
    return QStringLiteral("shortcut mark: %1 shows its \"&\" as an underline (double it)").arg(describe(widget));
}

// The text of `widget` as it reads on screen: where "&" marks a shortcut key (a button,
// a label that names one for its buddy), "&&" shows one "&" and a single "&" none.
QString readText(QWidget *widget)
{
    const QString text = shownText(widget);
    const auto *label = qobject_cast<const QLabel *>(widget);
    if (!qobject_cast<const QAbstractButton *>(widget) && !(label && label->buddy()))
        return text;
    QString read;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'&')
            read += text.at(i);
        else if (i + 1 < text.size() && text.at(i + 1) == u'&')
            read += text.at(++i);
    }
    return read;
}

// Why a text shows "&&" where "&" is meant: a title escaped twice for a button (the
// escape doubles "&", and a second one doubles it again), or escaped for a label that
// shows every character as written. The text a user typed (line edits) is left alone.
QString doubledAmpersand(QWidget *widget)
{
    if (qobject_cast<const QLineEdit *>(widget) || !readText(widget).contains(QLatin1String("&&")))
        return {};
    return QStringLiteral("doubled \"&\": %1 shows \"&&\" (escaped twice)").arg(describe(widget));
}

// Why the text of `widget` does not fit; empty when it does or there is none to measure.
QString cutText(QWidget *widget)
{
    if (QString mark = shortcutMark(widget); !mark.isEmpty())
        return mark;
    if (QString doubled = doubledAmpersand(widget); !doubled.isEmpty())
        return doubled;
    const QString text = shownText(widget);
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (text.isEmpty() || text.contains(u'…'))
            return {};
        // QLabel's own measure of its text, whatever a subclass reports to its layout.
        const QSize least = label->QLabel::minimumSizeHint();
        const int height = label->wordWrap() ? label->QLabel::heightForWidth(label->width()) : least.height();
        // Qt measures a text a pixel wider and a line with its leading, which a label a
        // pixel narrower or lower still shows whole.
        if (label->width() < least.width() - 1 || label->height() < height - 1)
            return QStringLiteral("cut text: %1 needs %2").arg(describe(label), sizeText(QSize(least.width(), height)));
        return {};
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        if (text.contains(u'…'))
            return {};
        const std::optional<TextRoom> room = buttonTextRoom(button);
        if (room && (room->given.width() < room->needed.width() || room->given.height() < room->needed.height()))
            return QStringLiteral("cut text: %1 needs %2 for its text, has %3")
                .arg(describe(button), sizeText(room->needed), sizeText(room->given));
        return {};
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (combo->height() < combo->sizeHint().height())
            return QStringLiteral("cut text: %1 is lower than its size hint %2").arg(describe(combo), sizeText(combo->sizeHint()));
        if (combo->isEditable() || text.isEmpty() || text.contains(u'…'))
            return {};
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = combo->hasFrame();
        option.currentText = text;
        option.currentIcon = combo->itemIcon(combo->currentIndex());
        option.iconSize = combo->iconSize();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // The style draws the text one pixel in from each side, after the icon.
        int needed = combo->fontMetrics().horizontalAdvance(text) + 2;
        if (!option.currentIcon.isNull())
            needed += option.iconSize.width() + 4;
        if (field.width() < needed)
            return QStringLiteral("cut text: %1 needs %2 px for its current text, its field has %3")
                .arg(describe(combo))
                .arg(needed)
                .arg(field.width());
        return {};
    }
    const bool inner = qobject_cast<QComboBox *>(widget->parentWidget())
        || qobject_cast<QAbstractSpinBox *>(widget->parentWidget());
    if ((qobject_cast<QLineEdit *>(widget) && !inner) || qobject_cast<QAbstractSpinBox *>(widget)) {
        if (widget->height() < widget->sizeHint().height())
            return QStringLiteral("cut text: %1 is lower than its size hint %2")
                .arg(describe(widget), sizeText(widget->sizeHint()));
    }
    return {};
}

// The least size `widget` needs to show what it holds. A widget with a layout needs its
// layout's minimum (set smaller, it squeezes its content whatever its explicit minimum
// says); any other widget what Qt's layouts honour: the size hint where the policy may not
// shrink below it, else the minimum size hint, an explicit minimum size instead of both,
// capped by the maximum. Where the height follows the width, the height needed is the one
// for the width given (layouts ask no more), not the one for the least width. An ignored
// policy asks for nothing in its direction.
QSize leastSize(const QWidget *widget)
{
    const QSizePolicy policy = widget->sizePolicy();
    const QSize hint = widget->sizeHint();
    const QSize minimumHint = widget->minimumSizeHint();
    const bool container = widget->layout() != nullptr;
    const auto least = [&](QSizePolicy::Policy direction, int hinted, int minimumHinted) {
        if (direction == QSizePolicy::Ignored)
            return 0;
        if (container || direction & QSizePolicy::ShrinkFlag)
            return minimumHinted;
        return std::max(hinted, minimumHinted);
    };
    int width = least(policy.horizontalPolicy(), hint.width(), minimumHint.width());
    int height = least(policy.verticalPolicy(), hint.height(), minimumHint.height());
    if (!container) {
        width = std::min(width, widget->maximumWidth());
        height = std::min(height, widget->maximumHeight());
        if (widget->minimumWidth() > 0)
            width = widget->minimumWidth();
        if (widget->minimumHeight() > 0)
            height = widget->minimumHeight();
    }
    if (widget->hasHeightForWidth() && policy.verticalPolicy() != QSizePolicy::Ignored)
        height = std::max(container ? 0 : widget->minimumHeight(), widget->heightForWidth(widget->width()));
    return QSize(std::max(width, 0), std::max(height, 0));
}

// A widget that one layout manages, with its cell when that layout is a grid.
struct Managed {
    QWidget *widget;
    const QGridLayout *grid;
    QRect cell;
    int gridItem = -1; // the grid's item that holds it, itself or its layout
};

// The widgets `layout` manages, its nested layouts included. Those in a layout nested in
// a grid's cell take that cell.
void collectManaged(QLayout *layout, QList<Managed> &out, const QGridLayout *outerGrid = nullptr, QRect outerCell = {},
                    int outerItem = -1)
{
    if (auto *stack = qobject_cast<QStackedLayout *>(layout)) {
        // One page at a time; showing them all is stacking them on purpose.
        if (stack->stackingMode() == QStackedLayout::StackOne && stack->currentWidget())
            out.append({stack->currentWidget(), outerGrid, outerCell, outerItem});
        return;
    }
    auto *grid = qobject_cast<QGridLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        const QGridLayout *itemGrid = outerGrid;
        QRect cell = outerCell;
        int gridItem = outerItem;
        if (grid) {
            int row = 0, column = 0, rows = 1, columns = 1;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            itemGrid = grid;
            cell = QRect(column, row, std::max(columns, 1), std::max(rows, 1));
            gridItem = i;
        }
        if (QWidget *widget = item->widget())
            out.append({widget, itemGrid, cell, gridItem});
        else if (QLayout *inner = item->layout())
            collectManaged(inner, out, itemGrid, cell, gridItem);
    }
}

class Walk {
public:
    explicit Walk(QWidget *root) : m_window(root->window()) {}

    QStringList problems;

    // `inherited`: the checks switched off for this branch; `named`: the checks whose
    // outermost widget in this branch has been named already.
    void visit(QWidget *widget, unsigned inherited, unsigned named)
    {
        checkOverlaps(widget, inherited);
        const QList<QWidget *> children = widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            if (child->isWindow() || !child->isVisible() || isFadedOut(child))
                continue;
            const unsigned off = inherited | exemptions(child);
            if (off == AllChecks)
                continue;
            unsigned childNamed = named;
            checkOne(child, off, childNamed);
            if (child->width() <= 0 || child->height() <= 0)
                continue; // what it holds cannot be seen
            visit(child, off, childNamed);
        }
    }

    void checkOne(QWidget *widget, unsigned off, unsigned &named)
    {
        if (isDecoration(widget))
            off |= MinimumCheck | WindowCheck | ClipCheck;
        // A scroll area sizes its own parts (headers, scroll bars, corner) around its
        // viewport, whatever their hints say.
        if (qobject_cast<QAbstractScrollArea *>(widget->parentWidget()) && !isViewport(widget))
            off |= MinimumCheck;
        bool textCut = false;
        if (!(off & TextCheck)) {
            const QString cut = cutText(widget);
            if (!cut.isEmpty()) {
                problems.append(cut);
                textCut = true;
            }
        }
        const bool empty = widget->width() <= 0 || widget->height() <= 0; // shows nothing
        if (!(off & MinimumCheck) && !(named & MinimumCheck) && !empty) {
            const QSize least = leastSize(widget);
            if (widget->width() < least.width() || widget->height() < least.height()) {
                named |= MinimumCheck;
                if (!textCut)
                    problems.append(QStringLiteral("below minimum: %1 needs at least %2").arg(describe(widget), sizeText(least)));
            }
        }
        if (!(off & WindowCheck) && !(named & WindowCheck) && widget->width() > m_window->width()) {
            named |= WindowCheck;
            problems.append(QStringLiteral("wider than its window (%1 px): %2").arg(m_window->width()).arg(describe(widget)));
        }
        if (!(off & ClipCheck) && !(named & ClipCheck)) {
            if (const QWidget *clipper = clippingAncestor(widget)) {
                named |= ClipCheck;
                problems.append(QStringLiteral("partly hidden: %1 reaches outside %2").arg(describe(widget), describe(clipper)));
            }
        }
    }

private:
    // The ancestor that hides part, not all, of `widget`; none when it shows whole, is
    // hidden whole, or lies in content that scrolls.
    const QWidget *clippingAncestor(const QWidget *widget) const
    {
        QRect shown = widget->geometry();
        const QWidget *clipper = nullptr;
        for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (isViewport(up))
                break;
            const QRect inside = shown & up->rect();
            if (inside != shown && !clipper)
                clipper = up;
            shown = inside;
            if (up == m_window || shown.isEmpty())
                break;
            shown.translate(up->pos());
        }
        return shown.isEmpty() ? nullptr : clipper;
    }

    void checkOverlaps(QWidget *parent, unsigned inherited)
    {
        if (inherited & OverlapCheck || !parent->layout())
            return;
        QList<Managed> managed;
        collectManaged(parent->layout(), managed);
        managed.removeIf([](const Managed &item) {
            const QWidget *widget = item.widget;
            return !widget->isVisible() || widget->isWindow() || widget->width() <= 0 || widget->height() <= 0
                || isFadedOut(widget) || (exemptions(widget) & OverlapCheck);
        });
        for (qsizetype i = 0; i < managed.size(); ++i) {
            for (qsizetype j = i + 1; j < managed.size(); ++j) {
                const Managed &a = managed[i];
                const Managed &b = managed[j];
                if (a.grid && a.grid == b.grid && a.gridItem != b.gridItem && a.cell.intersects(b.cell))
                    continue; // put into the same cell on purpose
                if (a.widget->geometry().intersects(b.widget->geometry()))
                    problems.append(QStringLiteral("overlap: %1 and %2").arg(describe(a.widget), describe(b.widget)));
            }
        }
    }

    QWidget *m_window;
};

} // namespace

void settleLayouts()
{
    // A request carried out posts the next one up the tree (a list as high as its rows,
    // its page, the scroll area), which the same call does not deliver.
    for (int round = 0; round < 12; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QStringList layoutProblems(QWidget *root)
{
    settleLayouts();
    if (!root->isVisible())
        return {QStringLiteral("not shown: %1").arg(describe(root))};
    unsigned off = 0;
    for (const QWidget *up = root; up; up = up->isWindow() ? nullptr : up->parentWidget())
        off |= exemptions(up);
    Walk walk(root);
    if (off != AllChecks) {
        // The root on its own (a window below its least size squeezes what it holds),
        // without hiding what its children show.
        unsigned named = 0;
        if (!root->isWindow())
            walk.checkOne(root, off, named);
        else if (!(off & MinimumCheck)) {
            const QSize least = leastSize(root);
            if (root->width() < least.width() || root->height() < least.height())
                walk.problems.append(QStringLiteral("below minimum: %1 needs at least %2").arg(describe(root), sizeText(least)));
        }
        walk.visit(root, off, 0);
    }
    return walk.problems;
}

bool verifyLayout(QWidget *root, const char *what, const char *file, int line)
{
    const QStringList problems = layoutProblems(root);
    const QByteArray message = QStringLiteral("%1 has %2 layout problem(s):\n  %3")
                                   .arg(QString::fromLatin1(what))
                                   .arg(problems.size())
                                   .arg(problems.join(QStringLiteral("\n  ")))
                                   .toUtf8();
    return QTest::qVerify(problems.isEmpty(), what, message.constData(), file, line);
}

} // namespace tsn::test
