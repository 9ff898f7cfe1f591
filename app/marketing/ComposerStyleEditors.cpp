/*
 * Builds the editors for background and headline font, which keep no style of their own. A user's
 * action calls a setter of the model, the model's change signals call follow(), and follow() reads
 * all shown values back. To keep this round from feeding itself, follow() blocks the signals of
 * the scope switch and the size slider, while check box and weight list are connected through
 * signals that a change from code does not send. ComposerStyleEditors only stacks the two, and
 * each follows the model by itself.
 */
#include "app/marketing/ComposerStyleEditors.h"

#include "app/kit/ColorWell.h"
#include "app/kit/Colors.h"
#include "app/kit/Divider.h"
#include "app/kit/Labels.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/Symbols.h"
#include "app/marketing/ComposerControls.h"
#include "app/marketing/MarketingComposerModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tsn {

namespace {

// The two ends of the size slider, as shares of the image width. sizeForStep() and stepForSize()
// both build on them and have to stay each other's inverse.
constexpr double smallestRatio = 0.05;
constexpr double largestRatio = 0.1;

QVBoxLayout *editorColumn(QWidget *editor)
{
    auto *column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

// The editor's header row: its title, a flexible space and the switch between the
// previewed screenshot's own style and the common one.
QHBoxLayout *editorHeader(const QString &title, const QString &scopeHelp, QWidget *editor, QWidget *&scopeBox,
                          Switch *&scope)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(ComposerControls::sectionTitle(title, editor));
    header->addStretch(1);
    const ComposerControls::ScopeSwitch control = ComposerControls::scopeSwitch(scopeHelp, editor);
    // Box and switch are handed back separately, since follow() shows or hides the whole box but
    // sets the state of the switch alone.
    scopeBox = control.box;
    scope = control.toggle;
    header->addWidget(scopeBox);
    return header;
}

SymbolLabel *captionSymbolLabel(Symbol symbol, const QString &text, QWidget *parent)
{
    auto *label = new SymbolLabel(symbol, text, parent);
    label->setTextFont(Fonts::style(TextStyle::Caption));
    return label;
}

// The label, a flexible space and the control: a row of the editor.
QHBoxLayout *labelledRow(const QString &text, QWidget *control, QVBoxLayout *column, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(Labels::plain(text, parent));
    row->addStretch(1);
    if (control)
        row->addWidget(control);
    column->addLayout(row);
    // Returned so that a caller can append a second control, as the font editor does with the
    // colour well after the hex value.
    return row;
}

ColorWell *makeColorWell(const QString &name, QWidget *parent)
{
    auto *well = new ColorWell(parent);
    // The visible label is a separate widget with no link to the well, so a screen reader needs
    // the name here.
    well->setAccessibleName(name);
    return well;
}

// False when nothing is previewed. Both editors offer the switch for an own style only when this
// holds.
bool previewsFrameable(const MarketingComposerModel &model)
{
    const std::optional<QString> &file = model.previewFile();
    return file && model.isFrameable(model.imageURL(*file));
}

// A value that may be copied, not edited.
QLabel *selectableValue(const QString &help, QWidget *parent)
{
    QLabel *value = ComposerControls::label(QString(), TextStyle::Caption, Colors::secondaryLabel(parent), parent);
    value->setFont(Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setToolTip(help);
    return value;
}

} // namespace

// --- background ---

ComposerBackgroundEditor::ComposerBackgroundEditor(MarketingComposerModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    QVBoxLayout *column = editorColumn(this);

    QHBoxLayout *header = editorHeader(
        QStringLiteral("Hintergrund"),
        QStringLiteral("Dieses Bild bekommt einen eigenen Hintergrund, unabhängig von der Schrift."), this, m_scopeBox,
        m_scope);
    // Takes the place of the scope switch: follow() shows exactly one of the two.
    m_allImages = captionSymbolLabel("globe", QStringLiteral("für alle Bilder"), this);
    m_allImages->setColour(Colors::secondaryLabel(this));
    header->addWidget(m_allImages);
    column->addLayout(header);

    m_own = captionSymbolLabel("paintbrush", QStringLiteral("eigener Hintergrund für dieses Bild"), this);
    m_own->setColour(Colors::accent(this));
    column->addWidget(m_own);

    m_top = makeColorWell(QStringLiteral("Oben"), this);
    labelledRow(QStringLiteral("Oben"), m_top, column, this);
    // Label and well of the middle colour sit in a widget of their own because a bare layout
    // cannot be hidden; follow() hides both with one call.
    m_middleRow = new QWidget(this);
    auto *middleColumn = new QVBoxLayout(m_middleRow);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    m_middle = makeColorWell(QStringLiteral("Mitte"), m_middleRow);
    labelledRow(QStringLiteral("Mitte"), m_middle, middleColumn, m_middleRow);
    column->addWidget(m_middleRow);
    m_bottom = makeColorWell(QStringLiteral("Unten"), this);
    labelledRow(QStringLiteral("Unten"), m_bottom, column, this);

    m_useMid = new QCheckBox(QStringLiteral("Dritte Farbe (Mitte)"), this);
    column->addWidget(m_useMid);

    // The file is read at the moment of the click, as the preview may have changed since the
    // editor was built. Without a file the click changes nothing in the model.
    connect(m_scope, &Switch::clicked, this, [this](bool on) {
        if (const std::optional<QString> file = m_model.previewFile())
            m_model.setOwnBackground(on, *file);
    });
    // The setters receive only the colour and no file, so which style it goes into is left to the
    // model.
    connect(m_top, &ColorWell::colorPicked, &m_model, &MarketingComposerModel::setGradTop);
    connect(m_middle, &ColorWell::colorPicked, &m_model, &MarketingComposerModel::setGradMid);
    connect(m_bottom, &ColorWell::colorPicked, &m_model, &MarketingComposerModel::setGradBottom);
    connect(m_useMid, &QCheckBox::clicked, &m_model, &MarketingComposerModel::setUseMid);

    using M = MarketingComposerModel;
    // One slot re-reads everything, whichever signal came. If follow() is to show a further value
    // of the model, the signal for it belongs in this list.
    for (const auto changed : {&M::previewFileChanged, &M::bgOverridesChanged, &M::gradTopChanged,
                               &M::gradMidChanged, &M::gradBottomChanged, &M::useMidChanged, &M::deviceGroupsChanged})
        connect(&m_model, changed, this, &ComposerBackgroundEditor::follow);
    follow();
}

void ComposerBackgroundEditor::follow()
{
    const std::optional<QString> &file = m_model.previewFile();
    const bool scoped = previewsFrameable(m_model);
    // The entry alone makes the background an own one, even if its colours equal the common ones.
    const bool own = file && m_model.bgOverrides().contains(*file);
    m_scopeBox->setVisible(scoped);
    m_allImages->setVisible(!scoped);
    {
        // The state comes from the model here and must not go back to it as if the user had
        // switched. The braces end the blocking right after the call.
        const QSignalBlocker blocker(m_scope);
        m_scope->setChecked(own);
    }
    m_own->setVisible(own);
    m_top->setColor(m_model.gradTop());
    // Set even while the row is hidden, so that the colour is right as soon as the row appears.
    m_middle->setColor(m_model.gradMid());
    m_bottom->setColor(m_model.gradBottom());
    m_middleRow->setVisible(m_model.useMid());
    // No blocker is needed: setChecked() does not send clicked(), the only signal connected.
    m_useMid->setChecked(m_model.useMid());
}

// --- font ---

double ComposerFontEditor::sizeForStep(int step)
{
    // Step 0 gives 0.05, the last step 0.1 and the middle 0.075. The product is a double before
    // the division, so no integer division cuts it off.
    return smallestRatio + (largestRatio - smallestRatio) * step / sizeSteps;
}

int ComposerFontEditor::stepForSize(double size)
{
    // Rounds to the nearest step, so a size between two steps is not always pushed down.
    const long step = std::lround((size - smallestRatio) / (largestRatio - smallestRatio) * sizeSteps);
    // Sizes outside the slider's range end at its limits: 0.12 would be 1.4 times the full range
    // and gives the last step, 0.03 would be -0.4 times and gives 0.
    return int(std::clamp(step, 0L, long(sizeSteps)));
}

ComposerFontEditor::ComposerFontEditor(MarketingComposerModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    QVBoxLayout *column = editorColumn(this);

    column->addLayout(editorHeader(QStringLiteral("Headline-Schrift"),
                                   QStringLiteral("Dieses Bild bekommt eine eigene Schrift, unabhängig vom Hintergrund."),
                                   this, m_scopeBox, m_scope));

    m_own = captionSymbolLabel("textformat", QStringLiteral("eigene Schrift für dieses Bild"), this);
    m_own->setColour(Colors::accent(this));
    column->addWidget(m_own);

    // Copy and paste, on the platform's copy and paste keys, named as this platform names them.
    const QKeySequence copyKeys(QKeySequence::Copy);
    const QKeySequence pasteKeys(QKeySequence::Paste);
    const QString clipHelp = QStringLiteral("Hintergrund und Schrift der gewählten Karte kopieren (%1) und auf eine "
                                            "andere übertragen (%2).")
                                 .arg(copyKeys.toString(QKeySequence::NativeText),
                                      pasteKeys.toString(QKeySequence::NativeText));
    auto *clipRow = new QHBoxLayout;
    clipRow->setSpacing(8);
    const QFont small = ComposerControls::smallControlFont();
    const int symbolSize = Symbols::sizeFor(small);
    m_copy = ComposerControls::pushButton(QStringLiteral("Kopieren"), this);
    m_copy->setIcon(Symbols::icon("doc.on.doc", Colors::label(this), symbolSize));
    // The shortcut works across the window but not while its button is disabled. follow() relies
    // on this to leave the keys to a text field.
    m_copy->setShortcut(copyKeys);
    m_paste = ComposerControls::pushButton(QStringLiteral("Einfügen"), this);
    m_paste->setIcon(Symbols::icon("doc.on.clipboard", Colors::label(this), symbolSize));
    m_paste->setShortcut(pasteKeys);
    for (QPushButton *button : {m_copy, m_paste}) {
        button->setFont(small);
        button->setToolTip(clipHelp);
        clipRow->addWidget(button);
    }
    m_copied = ComposerControls::label(QStringLiteral("kopiert"), TextStyle::Caption2, Colors::secondaryLabel(this), this);
    clipRow->addWidget(m_copied);
    clipRow->addStretch(1);
    column->addLayout(clipRow);

    m_hex = selectableValue(QStringLiteral("Exakter Hex-Wert, zum Kopieren markieren"), this);
    m_color = makeColorWell(QStringLiteral("Schriftfarbe"), this);
    QHBoxLayout *colorRow = labelledRow(QStringLiteral("Schriftfarbe"), m_hex, column, this);
    colorRow->addWidget(m_color);

    m_weight = new QComboBox(this);
    m_weight->setAccessibleName(QStringLiteral("Schriftschnitt"));
    // The entries stand in the order of allCases(), and the index is turned into a weight and back
    // by that order alone. Sorting the list or inserting an entry would select wrong weights.
    for (const MktWeight weight : allCases<MktWeight>())
        m_weight->addItem(rawValue(weight));
    auto *weightRow = new QHBoxLayout;
    weightRow->setSpacing(8);
    weightRow->addWidget(Labels::plain(QStringLiteral("Schriftschnitt"), this));
    weightRow->addWidget(m_weight, 1);
    column->addLayout(weightRow);

    m_size = new QSlider(Qt::Horizontal, this);
    m_size->setAccessibleName(QStringLiteral("Schriftgröße"));
    // The slider counts whole steps; sizeForStep() turns them into the ratio the model holds.
    m_size->setRange(0, sizeSteps);
    m_sizeValue = selectableValue(QStringLiteral("Exakter Wert (Anteil der Bildbreite), zum Kopieren markieren"), this);
    // A fixed width keeps the slider from changing its length as the digits change.
    m_sizeValue->setFixedWidth(42);
    m_sizeValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(8);
    sizeRow->addWidget(Labels::plain(QStringLiteral("Schriftgröße"), this));
    sizeRow->addWidget(m_size, 1);
    sizeRow->addWidget(m_sizeValue);
    column->addLayout(sizeRow);

    // Two exclusive buttons, side by side like segments.
    auto *positionRow = new QHBoxLayout;
    positionRow->setSpacing(8);
    positionRow->addWidget(Labels::plain(QStringLiteral("Position"), this));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto *group = new QButtonGroup(this);
    // Checking one button unchecks the other, so one position is always marked once follow() has
    // run.
    group->setExclusive(true);
    QPushButton *above = ComposerControls::pushButton(QStringLiteral("Über dem Gerät"), this);
    QPushButton *below = ComposerControls::pushButton(QStringLiteral("Unter dem Gerät"), this);
    for (QPushButton *button : {above, below}) {
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button);
        segments->addWidget(button);
    }
    m_above = above;
    m_below = below;
    positionRow->addLayout(segments, 1);
    column->addLayout(positionRow);

    connect(m_scope, &Switch::clicked, this, [this](bool on) {
        if (const std::optional<QString> file = m_model.previewFile())
            m_model.setOwnTextStyle(on, *file);
    });
    connect(m_copy, &QPushButton::clicked, &m_model, &MarketingComposerModel::copyStyle);
    connect(m_paste, &QPushButton::clicked, &m_model, &MarketingComposerModel::pasteStyle);
    connect(m_color, &ColorWell::colorPicked, &m_model, &MarketingComposerModel::setTextColor);
    // activated() comes only from the user. currentIndexChanged() would also fire when follow()
    // sets the index, and write the weight back.
    connect(m_weight, &QComboBox::activated, this, [this](int index) {
        constexpr auto weights = allCases<MktWeight>();
        m_model.setWeight(weights.at(std::size_t(index)));
    });
    // valueChanged() is sent during a drag and for changes from code alike, which is why follow()
    // blocks it when it moves the slider.
    connect(m_size, &QSlider::valueChanged, this, [this](int step) { m_model.setFontSizeRatio(sizeForStep(step)); });
    connect(m_above, &QAbstractButton::clicked, this, [this] { m_model.setTextAbove(true); });
    connect(m_below, &QAbstractButton::clicked, this, [this] { m_model.setTextAbove(false); });

    using M = MarketingComposerModel;
    for (const auto changed : {&M::previewFileChanged, &M::textOverridesChanged, &M::textColorChanged,
                               &M::weightChanged, &M::fontSizeRatioChanged, &M::textAboveChanged, &M::clipChanged,
                               &M::focusedFieldChanged, &M::deviceGroupsChanged})
        connect(&m_model, changed, this, &ComposerFontEditor::follow);
    follow();
}

void ComposerFontEditor::follow()
{
    const std::optional<QString> &file = m_model.previewFile();
    const bool own = file && m_model.hasOwnTextStyle(*file);
    m_scopeBox->setVisible(previewsFrameable(m_model));
    {
        const QSignalBlocker blocker(m_scope);
        m_scope->setChecked(own);
    }
    m_own->setVisible(own);

    // A headline field with the focus takes the copy and paste keys itself.
    const bool free = file && !m_model.focusedField();
    m_copy->setEnabled(free);
    // Pasting also needs a copied style, so this button can be off while the copy button is on.
    m_paste->setEnabled(free && m_model.clip());
    m_copied->setVisible(m_model.clip().has_value());

    m_hex->setText(hexString(m_model.textColor()));
    m_color->setColor(m_model.textColor());
    constexpr auto weights = allCases<MktWeight>();
    m_weight->setCurrentIndex(int(std::find(weights.begin(), weights.end(), m_model.weight()) - weights.begin()));
    // The slider shows the size; only a move by the user writes it back.
    if (sizeForStep(m_size->value()) != m_model.fontSizeRatio()) {
        // A ratio of 0.0512 may lie between two steps. The slider then goes to the nearest one,
        // and without the blocker that rounded value would overwrite the model's exact one. After
        // a user's move the model holds just what the step gives, so the slider is left alone.
        const QSignalBlocker blocker(m_size);
        m_size->setValue(stepForSize(m_model.fontSizeRatio()));
    }
    // Shows the model's value and not the slider's: a size of 0.12 reads 0.120 although the slider
    // stands at its end. asprintf() writes a decimal point in any language.
    m_sizeValue->setText(QString::asprintf("%.3f", m_model.fontSizeRatio()));
    // An exclusive group ignores unchecking its checked button. When the position changes to
    // below, this call has no effect and the next one moves the mark; both are needed to cover the
    // two directions.
    m_above->setChecked(m_model.textAbove());
    m_below->setChecked(!m_model.textAbove());
}

// --- both ---

ComposerStyleEditors::ComposerStyleEditors(MarketingComposerModel &model, QWidget *parent)
    : QWidget(parent), m_background(new ComposerBackgroundEditor(model, this)), m_font(new ComposerFontEditor(model, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Both editors are children of this widget and were created in the order in which they are
    // stacked, which is also the order the Tab key takes by default.
    column->addWidget(m_background);
    column->addWidget(new Divider(Qt::Horizontal, this));
    column->addWidget(m_font);
}

} // namespace tsn
