// The settings rows against a model: the user's toggles, slider moves and choices reach
// the bound model, the model's own changes reach the rows, and the rows take their
// fonts, colours and columns from the theme.
#include "app/kit/Binding.h"
#include "app/kit/Colors.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/Labels.h"
#include "app/kit/InfoRow.h"
#include "app/kit/SettingsButtonRow.h"
#include "app/kit/SettingsFonts.h"
#include "app/kit/SettingsNavigationRow.h"
#include "app/kit/SettingsSelectionRow.h"
#include "app/kit/SettingsSliderRow.h"
#include "app/kit/SettingsStatusRow.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/kit/SettingsValueRow.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolView.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

using namespace tsn;

// A stand-in for the settings store: observed fields that notify only on change.
class FakeSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool preload READ preload WRITE setPreload NOTIFY preloadChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
public:
    bool preload() const { return m_preload; }
    void setPreload(bool value)
    {
        // Counted before the check below, so refused and unchanged writes count as well. That is
        // how a test sees that a row tried to write to a locked model.
        ++writes;
        // A refused write ends here without a signal, just like an unchanged one, so a bound row
        // gets no notification that the value stayed as it was.
        if (locked || m_preload == value)
            return;
        m_preload = value;
        // Emitted after the field is stored, so a slot that calls preload() already reads the new
        // value.
        Q_EMIT preloadChanged(value);
    }
    double zoom() const { return m_zoom; }
    void setZoom(double value)
    {
        ++writes;
        if (m_zoom == value)
            return;
        m_zoom = value;
        Q_EMIT zoomChanged(value);
    }
    std::optional<QString> language() const { return m_language; }
    void setLanguage(const std::optional<QString> &value)
    {
        // Two empty optionals compare equal, so clearing a choice that is already empty emits
        // nothing.
        if (m_language == value)
            return;
        m_language = value;
        Q_EMIT languageChanged();
    }

    // Counts the calls of setPreload and setZoom, from rows and tests alike; setLanguage leaves it
    // alone. A test that wants only the row's writes must reset it or subtract its own.
    int writes = 0;
    bool locked = false; // refuses every change, as a policy-managed setting would

Q_SIGNALS:
    void preloadChanged(bool value);
    void zoomChanged(double value);
    // Carries no value, unlike the two signals above, so a receiver has to call language() again.
    void languageChanged();

private:
    bool m_preload = false;
    // The slider test relies on this start value lying below its range of 0.5 to 2.0.
    double m_zoom = 0;
    // Empty means that no language is chosen, which the selection rows show as no checkmark at
    // all.
    std::optional<QString> m_language;
};

namespace {

// Changes only metricScale and keeps the default colours, so tests with a scaled theme can still
// compare colours with SettingsTheme::defaultTheme().
SettingsTheme scaledTheme(qreal scale)
{
    SettingsTheme theme = SettingsTheme::defaultTheme();
    theme.metricScale = scale;
    return theme;
}

// Builds the same binding in two ways: through the property name, which is looked up at run time,
// or through member pointers, which the compiler checks. Renaming the Q_PROPERTY breaks only the
// first way, and only when the tests run.
Binding<bool> preloadBinding(FakeSettings &model, bool byName)
{
    if (byName)
        return Binding<bool>::property(&model, "preload");
    return Binding<bool>::of(&model, &FakeSettings::preload, &FakeSettings::setPreload, &FakeSettings::preloadChanged);
}

// Asks the style where it draws the handle, because position and size differ between styles. The
// option is filled by hand since QSlider::initStyleOption is protected. The result is in the
// slider's own coordinates, as the QTest mouse functions expect.
QPoint sliderHandleCentre(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    // The style places the handle by sliderPosition between minimum and maximum. Left at its
    // default, the point would not follow a slider that has moved.
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

} // namespace

// Each test builds its own model and rows, so none depends on what an earlier one left behind. A
// slot ending in _data fills the table for the slot of the same name, which then runs once per row
// of that table.
class SettingsRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toggleRowWritesTheUsersChoiceToTheModel_data();
    void toggleRowWritesTheUsersChoiceToTheModel();
    void toggleRowShowsTheModelsValueWhenItRefusesAChange();
    void toggleRowIgnoresAReleaseWhosePressWentElsewhere();
    void sliderRowWritesSteppedValuesAndReportsEditing_data();
    void sliderRowWritesSteppedValuesAndReportsEditing();
    void sliderRowShowsAnOffStepValueWithoutRewritingIt();
    void selectionRowsFollowOneOptionalChoice();
    void statusRowIsClickableOnlyWithAnAction();
    void buttonRowColours_data();
    void buttonRowColours();
    void buttonRowRunsItsAction();
    void valueRowFonts_data();
    void valueRowFonts();
    void valueRowLeadingColumnOnlyWithIcon();
    void valueRowElidesALongPathInTheMiddle();
    void infoRowScalesItsColumnSpacingAndFont();
    void rowsFollowAThemeInstalledAboveThemLater();
};

void SettingsRowsTest::toggleRowWritesTheUsersChoiceToTheModel_data()
{
    QTest::addColumn<bool>("byName");
    QTest::newRow("property by name") << true;
    QTest::newRow("getter, setter and signal") << false;
}

void SettingsRowsTest::toggleRowWritesTheUsersChoiceToTheModel()
{
    QFETCH(bool, byName);
    FakeSettings model;
    SettingsToggleRow row(QStringLiteral("Status beim Start laden"), QStringLiteral("Fragt App Store Connect ab."),
                          "icloud", std::nullopt, std::nullopt, preloadBinding(model, byName));
    row.show();
    // Clicks without a position go to the centre of the widget, so the window has to be shown and
    // laid out before the first one.
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QSignalSpy edited(&row, &SettingsToggleRow::edited);

    QTest::mouseClick(row.toggle(), Qt::LeftButton);
    QCOMPARE(model.preload(), true);
    QCOMPARE(edited.size(), 1);
    // The signal carries the new state, not merely the fact of a change.
    QCOMPARE(edited.at(0).at(0).toBool(), true);

    // The title is the switch's label: a click on it flips the setting back.
    QTest::mouseClick(row.titleLabel(), Qt::LeftButton);
    QCOMPARE(model.preload(), false);
    QVERIFY(!row.toggle()->isChecked());
    QCOMPARE(edited.size(), 2);

    // A change made elsewhere shows at once and is no edit of the user's.
    model.setPreload(true);
    QVERIFY(row.toggle()->isChecked());
    QVERIFY(row.isOn());
    QCOMPARE(edited.size(), 2);
}

// The locked setter returns without emitting preloadChanged, so no signal arrives to put the
// switch back. The row has to compare itself with the model after its write.
void SettingsRowsTest::toggleRowShowsTheModelsValueWhenItRefusesAChange()
{
    FakeSettings model;
    model.locked = true;
    SettingsToggleRow row(QStringLiteral("Telemetrie"), std::nullopt, "chart.bar.fill", std::nullopt, std::nullopt,
                          preloadBinding(model, false));
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QTest::mouseClick(row.toggle(), Qt::LeftButton);
    // Exactly one write: putting the switch back must not be written to the model as a second
    // change.
    QCOMPARE(model.writes, 1);
    QCOMPARE(model.preload(), false);
    QVERIFY(!row.toggle()->isChecked()); // not left showing a value the model does not hold
}

void SettingsRowsTest::toggleRowIgnoresAReleaseWhosePressWentElsewhere()
{
    FakeSettings model;
    // The setting starts switched on, so a flip caused by one of the stray releases would show as
    // false.
    model.setPreload(true);
    SettingsToggleRow row(QStringLiteral("Anderes Übersetzungsmodell verwenden"),
                          QStringLiteral("Claude, Codex oder ein lokaler Modellserver."), "sparkles", std::nullopt,
                          std::nullopt, preloadBinding(model, false));
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QSignalSpy edited(&row, &SettingsToggleRow::edited);

    // A release whose press went elsewhere (the press that closed a drop-down list, one
    // in another window) reaches whatever row is under the pointer.
    QTest::mouseRelease(row.subtitleLabel(), Qt::LeftButton);
    QTest::mouseRelease(row.titleLabel(), Qt::LeftButton);
    QCOMPARE(model.preload(), true);
    QVERIFY(row.toggle()->isChecked());
    QCOMPARE(edited.size(), 0);

    // A whole click on the row's own text still flips it.
    QTest::mouseClick(row.subtitleLabel(), Qt::LeftButton);
    QCOMPARE(model.preload(), false);
    QCOMPARE(edited.size(), 1);
}

void SettingsRowsTest::sliderRowWritesSteppedValuesAndReportsEditing_data()
{
    QTest::addColumn<bool>("withCallback");
    QTest::newRow("with onEditingChanged") << true;
    QTest::newRow("without onEditingChanged") << false;
}

void SettingsRowsTest::sliderRowWritesSteppedValuesAndReportsEditing()
{
    QFETCH(bool, withCallback);
    FakeSettings model;
    QList<bool> editing;
    // Stays empty in the second data row. The slider row must then not call it, since calling an
    // empty std::function throws std::bad_function_call.
    std::function<void(bool)> callback;
    if (withCallback)
        callback = [&editing](bool active) { editing << active; };
    SettingsSliderRow row(QStringLiteral("Vorschaugröße"), "slider.horizontal.3", Binding<double>::property(&model, "zoom"),
                          0.5, 2.0, 0.25, QStringLiteral("klein"), QStringLiteral("groß"), callback);
    // A fixed width gives the track enough pixels for the drag below to cover several steps.
    row.resize(400, row.sizeHint().height());
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QSignalSpy edited(&row, &SettingsSliderRow::edited);
    QSlider *slider = row.slider();
    // The slider counts steps, not zoom values: (2.0 - 0.5) / 0.25 = 6, so its positions run from
    // 0 to 6 and position n stands for 0.5 + n * 0.25.
    QCOMPARE(slider->maximum(), 6); // 0.5, 0.75 … 2.0
    QCOMPARE(slider->value(), 0);   // the model's 0 lies below the range

    // Drag the handle most of the way to the right.
    const QPoint start = sliderHandleCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, start);
    QTest::mouseMove(slider, QPoint(slider->width() * 3 / 4, start.y()));
    // Released at the point of the last move, so the release itself does not shift the value
    // again.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, start.y()));
    QVERIFY(!edited.isEmpty());
    const double dragged = model.zoom();
    // Three quarters of the width lies near step 4 or 5, that is 1.5 or 1.75. The wide limits keep
    // the test independent of the style's handle width.
    QVERIFY2(dragged > 1.0 && dragged <= 2.0, qPrintable(QString::number(dragged)));
    // Comparing with 0.0 leaves no tolerance, which works because 0.5 and 0.25 are exact in
    // binary: for 1.75 the remainder of 1.25 / 0.25 is exactly 0.
    QCOMPARE(std::fmod(dragged - 0.5, 0.25), 0.0); // always a whole step from the lower end
    QCOMPARE(edited.last().at(0).toDouble(), dragged);
    // One true at the press and one false at the release; the moves in between must not report
    // editing again.
    if (withCallback)
        QCOMPARE(editing, (QList<bool>{true, false}));

    // The keyboard moves it by one step.
    slider->setFocus();
    // The check above ensures a value over 1.0, so there is a step below it and the key cannot run
    // into the lower end.
    QTest::keyClick(slider, Qt::Key_Left);
    QCOMPARE(model.zoom(), dragged - 0.25);
    // End jumps to position 6, which is 0.5 + 6 * 0.25 = 2.0.
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(model.zoom(), 2.0);
}

void SettingsRowsTest::sliderRowShowsAnOffStepValueWithoutRewritingIt()
{
    FakeSettings model;
    model.setZoom(1.3);
    // The setZoom call above was counted too. From here on the counter shows what happens once the
    // row exists.
    model.writes = 0;
    SettingsSliderRow row(QStringLiteral("Vorschaugröße"), "slider.horizontal.3", Binding<double>::property(&model, "zoom"),
                          0.5, 2.0, 0.25, QStringLiteral("klein"), QStringLiteral("groß"), {});
    // (1.3 - 0.5) / 0.25 = 3.2, which rounds to position 3. The slider shows 1.25 while the model
    // keeps 1.3.
    QCOMPARE(row.slider()->value(), 3); // 1.25 is the nearest step
    model.setZoom(2.0);
    QCOMPARE(row.slider()->value(), 6);
    // This moves the slider from position 6 back to 3. If the row took that for a user's move, it
    // would write 1.25 over the 1.3 and raise the counter to 3.
    model.setZoom(1.3);
    QCOMPARE(model.writes, 2); // only the test's own
    QCOMPARE(model.zoom(), 1.3);
}

void SettingsRowsTest::selectionRowsFollowOneOptionalChoice()
{
    FakeSettings model;
    // All three rows share this one binding to the optional. isSelected(code) below turns it into
    // a yes-or-no binding for a single row, so choosing one row clears the others without the rows
    // knowing of each other.
    const auto language = Binding<std::optional<QString>>::of(&model, &FakeSettings::language, &FakeSettings::setLanguage,
                                                             &FakeSettings::languageChanged);
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    QStringList actions;
    QList<SettingsSelectionRow *> rows;
    for (const QString &code : {QStringLiteral("de-DE"), QStringLiteral("en-GB"), QStringLiteral("fr-FR")}) {
        auto *row = new SettingsSelectionRow(QStringLiteral("🏳️"), code, std::nullopt, false, std::nullopt,
                                             [&actions, code] { actions << code; });
        row->bind(language.isSelected(code));
        // The layout belongs to the page, so adding a row makes it the page's child, and it is
        // deleted with the page.
        column->addWidget(row);
        rows << row;
    }
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Reads the marks in the order of the rows. isVisible() is true only when all parents are
    // shown as well, so this gives meaningful answers only after page.show().
    const auto checked = [&rows] {
        QList<bool> marks;
        for (const SettingsSelectionRow *row : rows)
            marks << row->checkmark()->isVisible();
        return marks;
    };
    QCOMPARE(checked(), (QList<bool>{false, false, false}));

    // A click in the empty middle of the row counts as a click on the row.
    SettingsSelectionRow *english = rows[1];
    QTest::mouseClick(english, Qt::LeftButton, {}, QPoint(english->width() / 2, english->height() / 2));
    // One click does two things: it writes the row's code to the model through the binding and
    // runs the row's action once.
    QCOMPARE(model.language(), std::optional<QString>(QStringLiteral("en-GB")));
    QCOMPARE(actions, QStringList{QStringLiteral("en-GB")});
    QCOMPARE(checked(), (QList<bool>{false, true, false}));

    // The mark moves from the second row to the third by the model's signal alone, with no click
    // involved.
    model.setLanguage(QStringLiteral("fr-FR"));
    QCOMPARE(checked(), (QList<bool>{false, false, true}));
    model.setLanguage(std::nullopt);
    QCOMPARE(checked(), (QList<bool>{false, false, false}));
    // The checkmark keeps its room: rows are as high selected as not.
    QCOMPARE(rows[0]->sizeHint().height(), rows[1]->sizeHint().height());
}

void SettingsRowsTest::statusRowIsClickableOnlyWithAnAction()
{
    int runs = 0;
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    // The empty action is what makes this row a plain display; the second row differs in having
    // one.
    auto *plain = new SettingsStatusRow(QStringLiteral("Kommandozeile"), "terminal", QStringLiteral("Installiert"),
                                        Colors::green(), {});
    auto *active = new SettingsStatusRow(QStringLiteral("Kommandozeile"), "terminal",
                                         QStringLiteral("Nicht installiert"), Colors::orange(), [&runs] { ++runs; });
    column->addWidget(plain);
    column->addWidget(active);
    // Wide enough to leave a gap between title and status, which the click below needs.
    page.resize(400, 100);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QVERIFY(!plain->isInteractive());
    // With this attribute mouse events go to whatever lies under the row, so it cannot swallow a
    // click that it has no use for.
    QVERIFY(plain->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(plain->statusLabel()->palette().color(QPalette::WindowText), Colors::green());

    // Between the title and the status lies only the flexible space; it takes the click.
    const QPoint middle((active->titleLabel()->geometry().right() + active->statusLabel()->geometry().left()) / 2,
                        active->height() / 2);
    // Makes sure that no label or other child is at this point; otherwise the click would not test
    // the row's empty space.
    QVERIFY(active->childAt(middle) == nullptr);
    QTest::mouseClick(active, Qt::LeftButton, {}, middle);
    QCOMPARE(runs, 1);
}

// A destructive role turns icon, title and prominent tint red, even against an iconColor. In the
// other cases iconColor reaches only the icon: with purple and Cancel, the title stays textPrimary
// and the prominent tint stays accent. Without an iconColor the icon takes the accent too.
void SettingsRowsTest::buttonRowColours_data()
{
    QTest::addColumn<std::optional<ButtonRole>>("role");
    QTest::addColumn<std::optional<QColor>>("iconColor");
    QTest::addColumn<QColor>("expectedIcon");
    QTest::addColumn<QColor>("expectedTitle");
    QTest::addColumn<QColor>("expectedProminent");
    const SettingsTheme theme = SettingsTheme::defaultTheme();
    const QColor purple(175, 82, 222);
    QTest::newRow("destructive overrides iconColor")
        << std::optional(ButtonRole::Destructive) << std::optional(purple) << Colors::red() << Colors::red() << Colors::red();
    QTest::newRow("cancel with iconColor") << std::optional(ButtonRole::Cancel) << std::optional(purple) << purple
                                           << theme.textPrimary << theme.accent;
    QTest::newRow("no role, no colour") << std::optional<ButtonRole>() << std::optional<QColor>() << theme.accent
                                        << theme.textPrimary << theme.accent;
}

void SettingsRowsTest::buttonRowColours()
{
    QFETCH(std::optional<ButtonRole>, role);
    QFETCH(std::optional<QColor>, iconColor);
    QFETCH(QColor, expectedIcon);
    QFETCH(QColor, expectedTitle);
    QFETCH(QColor, expectedProminent);
    // Neither row is ever shown, so the colours have to be in place once the constructor has run.
    const SettingsButtonRow plain(QStringLiteral("Zurücksetzen"), "trash", iconColor, role, false, {});
    const SettingsButtonRow prominent(QStringLiteral("Zurücksetzen"), "trash", iconColor, role, true, {});
    const SettingsTheme theme = SettingsTheme::defaultTheme();
    QCOMPARE(plain.leadingColumn()->findChild<SymbolView *>()->colour(), expectedIcon);
    QCOMPARE(plain.titleLabel()->palette().color(QPalette::WindowText), expectedTitle);
    QCOMPARE(prominent.prominentTint(theme), expectedProminent);
    // A prominent row has no leading column, which is why the icon's colour is checked on the
    // plain row only.
    QVERIFY(!prominent.leadingColumn());
}

void SettingsRowsTest::buttonRowRunsItsAction()
{
    // Both forms must react alike to the mouse and to the keyboard.
    for (const bool prominent : {false, true}) {
        int runs = 0;
        SettingsButtonRow row(QStringLiteral("Projekte neu einlesen"), "arrow.clockwise", std::nullopt, std::nullopt,
                              prominent, [&runs] { ++runs; });
        row.resize(360, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // Four pixels from the right edge, away from the start of the row, to show that its full
        // width takes the click and not just the text.
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 4, row.height() / 2));
        QCOMPARE(runs, 1);
        row.setFocus();
        // The counter goes from 1 to 2, so the space key runs the action exactly once more.
        QTest::keyClick(&row, Qt::Key_Space);
        QCOMPARE(runs, 2);
    }
}

void SettingsRowsTest::valueRowFonts_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("monospaced");
    QTest::addColumn<QFont>("expected");
    // The body style is expected at scale 1 and an explicit size at other scales. The sizes follow
    // from a body size of 17: 17 * 1.25 = 21.25 and 17 * 2 = 34.
    QFont bodyMono = Fonts::style(TextStyle::Body, QFont::Medium, FontDesign::Monospaced);
    QTest::newRow("monospaced at 1: the body style") << 1.0 << true << bodyMono;
    QTest::newRow("monospaced at 1.25: size 21.25")
        << 1.25 << true << Fonts::system(21.25, QFont::Medium, FontDesign::Monospaced);
    QTest::newRow("proportional at 1") << 1.0 << false << Fonts::style(TextStyle::Body, QFont::Medium);
    QTest::newRow("proportional at 2") << 2.0 << false << Fonts::system(34, QFont::Medium);
}

void SettingsRowsTest::valueRowFonts()
{
    QFETCH(qreal, scale);
    QFETCH(bool, monospaced);
    QFETCH(QFont, expected);
    QWidget page;
    // Installed before the row is created with this page as its parent. The fonts are compared
    // right after construction, without showing the page or running the event loop, so the row
    // must find the theme at once.
    Env<SettingsTheme>::install(&page, scaledTheme(scale));
    auto *row = new SettingsValueRow(QStringLiteral("Version"), QStringLiteral("1.4.2 (87)"), std::nullopt, monospaced, &page);
    QCOMPARE(row->valueLabel()->font(), expected);
    QCOMPARE(row->valueLabel()->palette().color(QPalette::WindowText), SettingsTheme::defaultTheme().textSecondary);
    QCOMPARE(row->titleLabel()->font(), SettingsFonts::body(scaledTheme(scale)));
}

void SettingsRowsTest::valueRowLeadingColumnOnlyWithIcon()
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bare = new SettingsValueRow(QStringLiteral("Projektordner"), QStringLiteral("~/workspace"), std::nullopt, true);
    auto *withIcon = new SettingsValueRow(QStringLiteral("Projektordner"), QStringLiteral("~/workspace"),
                                          Symbol("folder"), true);
    column->addWidget(bare);
    column->addWidget(withIcon);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Without an icon there is no empty column either: the title starts at 0. With one it starts
    // after the 24 pixel column and the line's spacing.
    QVERIFY(!bare->leadingColumn());
    QCOMPARE(bare->titleLabel()->x(), 0);
    QCOMPARE(withIcon->leadingColumn()->width(), 24);
    QCOMPARE(withIcon->titleLabel()->x(), 24 + SettingsLine::defaultSpacing);
    // Padding of 4 above and below.
    QCOMPARE(bare->height(), bare->titleLabel()->height() + 8);
    // Not a button: clicks pass through to what lies beneath.
    QVERIFY(bare->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void SettingsRowsTest::valueRowElidesALongPathInTheMiddle()
{
    const QString path = QStringLiteral("/home/entwickler/workspace/ein/sehr/tief/verschachtelter/ordner/mit/projekten");
    SettingsValueRow row(QStringLiteral("Projektordner"), path, std::nullopt, true);
    // Far too narrow for the path in full, so the label has to shorten it.
    row.resize(260, row.sizeHint().height());
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    ElidedLabel *value = row.valueLabel();
    QVERIFY(value->isElided());
    // Both ends of the path survive, so the cut lies in between and the folder's name stays
    // readable.
    QVERIFY(value->text().startsWith(QStringLiteral("/home")));
    QVERIFY(value->text().endsWith(QStringLiteral("projekten")));
    QCOMPARE(value->toolTip(), Labels::plainToolTip(path));
    // The row still returns the whole path; only the label's text is shortened.
    QCOMPARE(row.value(), path);
    row.resize(1200, row.height());
    // The new width reaches the label through the layout, which may need a pass of the event loop,
    // so this check retries. The tooltip goes away once the full path is visible.
    QTRY_VERIFY(!value->isElided());
    QVERIFY(value->toolTip().isEmpty());
}

void SettingsRowsTest::infoRowScalesItsColumnSpacingAndFont()
{
    QWidget page;
    Env<SettingsTheme>::install(&page, scaledTheme(2));
    auto *row = new InfoRow("info.circle", QStringLiteral("Die Schlüsseldatei bleibt auf diesem Rechner."), &page);
    // The values at scale 2 are twice the base values: 16 for the column, 8 for the spacing and 13
    // for the font size. The margins stay at zero.
    QCOMPARE(row->iconColumn()->width(), 32);
    QCOMPARE(row->layout()->spacing(), 16);
    QCOMPARE(row->textLabel()->font(), Fonts::system(26));
    QCOMPARE(row->icon()->colour(), SettingsTheme::defaultTheme().accent);
    QCOMPARE(row->layout()->contentsMargins(), QMargins());
}

void SettingsRowsTest::rowsFollowAThemeInstalledAboveThemLater()
{
    // Rows are built before their page is placed on the themed screen, as screens do.
    QWidget screen;
    auto *column = new QVBoxLayout(&screen);
    SettingsTheme orange = scaledTheme(1.5);
    orange.accent = Colors::orange();
    Env<SettingsTheme>::install(&screen, orange);
    screen.show();

    // Created without a parent, so the rows in it cannot see the screen's theme yet and start with
    // the default one.
    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    auto *navigation = new SettingsNavigationRow(QStringLiteral("Verbindung"), "key.fill", std::nullopt);
    FakeSettings model;
    auto *toggle = new SettingsToggleRow(QStringLiteral("Telemetrie"), std::nullopt, "chart.bar.fill", std::nullopt,
                                         std::nullopt, preloadBinding(model, true));
    pageColumn->addWidget(navigation);
    pageColumn->addWidget(toggle);
    QCOMPARE(navigation->titleLabel()->font(), SettingsFonts::body(SettingsTheme::defaultTheme()));

    column->addWidget(page); // the page moves; the rows inside it do not get a ParentChange
    // 17 * 1.5 = 25.5. The theme may arrive only with the event loop, so this first check waits;
    // the two after it can compare directly.
    QTRY_COMPARE(navigation->titleLabel()->font(), Fonts::system(25.5));
    QCOMPARE(navigation->leadingColumn()->findChild<SymbolView *>()->colour(), Colors::orange());
    QCOMPARE(toggle->toggle()->tint(), Colors::orange());

    // A theme changed later reaches them at once.
    SettingsTheme green = orange;
    green.accent = Colors::green();
    // Installing again on the same widget replaces its theme. The check below does not wait, so
    // the change has to reach the switch within this call.
    Env<SettingsTheme>::install(&screen, green);
    QCOMPARE(toggle->toggle()->tint(), Colors::green());
}

// The moc include after this line has to stay: both Q_OBJECT classes are defined in this .cpp, and
// their meta-object code is compiled in through it.
QTEST_MAIN(SettingsRowsTest)
#include "tst_settingsrows.moc"
