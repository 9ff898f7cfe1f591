/*
 * Keeps one coordinate in step with a place search, a map and two number fields, and sends it to
 * the simulator on request. Map taps and search results pass through setCoordinate(), which
 * rewrites the fields and the marker; typing writes to m_coordinate directly and moves only the
 * marker. Searches and commands run asynchronously: a request number discards answers to
 * superseded searches, and m_busy keeps a second command from starting. The constructor has to
 * build the search row, the map and the controls before it calls applyStyle() and
 * showCoordinate(), which use their widgets.
 */
#include "app/automation/SimulatorLocationSheet.h"

#include "app/kit/Colors.h"
#include "app/kit/ButtonColours.h"
#include "app/kit/Divider.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/LocaleEnv.h"
#include "app/kit/SymbolLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/Symbols.h"
#include "app/platform/MapCanvas.h"
#include "app/platform/ZoneTablePlaceSearch.h"
#include "app/runs/ActivitySpinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tsn {

namespace {

// Width and height serve both as the minimum and as the opening size. The map height is only a
// minimum, since the map takes the extra room when the sheet grows.
constexpr int sheetWidth = 580;
constexpr int sheetHeight = 600;
constexpr int margin = 16;
constexpr int mapHeight = 340;
constexpr int numberFieldWidth = 120;
constexpr int smallSpinner = 14;

// At most six fraction digits, none that are not needed, in the locale's notation.
QString numberText(double value, const QLocale &locale)
{
    // Rounds to a millionth of a degree: 37.33490004 is scaled to 37334900.04, rounded to 37334900
    // and shown as 37.3349. Only the text is rounded; m_coordinate keeps its full value, and that
    // is what the command sends.
    double rounded = std::round(value * 1e6) / 1e6;
    if (rounded == 0)
        rounded = 0; // no "-0"
    return locale.toString(rounded, 'f', QLocale::FloatingPointShortest);
}

QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(Labels::plainActionText(text), parent);
    // Return in a field belongs to that field, never to a button of the sheet.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// A null search is replaced here, so search() can use m_search without a check.
SimulatorLocationSheet::SimulatorLocationSheet(double latitude, double longitude, ApplyAction onApply,
                                               ClearAction onClear, QWidget *parent, std::unique_ptr<PlaceSearch> search)
    : SheetDialog("location.circle.fill", QStringLiteral("Fake-Standort im Simulator"),
                  QStringLiteral("Tipp auf die Karte oder gib Koordinaten ein, dann im Simulator setzen."), parent),
      m_coordinate{latitude, longitude}, m_onApply(std::move(onApply)), m_onClear(std::move(onClear)),
      m_search(search ? std::move(search) : std::make_unique<ZoneTablePlaceSearch>())
{
    // Closing destroys the sheet, so work that may finish later must either be bound to it as
    // context or hold a guarded pointer, as apply() does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Fake-Standort im Simulator"));
    setMinimumSize(sheetWidth, sheetHeight);

    QVBoxLayout *body = bodyLayout();
    body->addWidget(new Divider(Qt::Horizontal, this));
    body->addWidget(makeSearchRow());
    body->addWidget(new Divider(Qt::Horizontal, this));

    m_map = new MapCanvas(this);
    m_map->setObjectName(QStringLiteral("map"));
    m_map->setAccessibleName(QStringLiteral("Karte"));
    m_map->setMinimumHeight(mapHeight);
    m_map->setCamera(m_coordinate, m_span, false);
    // A tap moves the coordinate but not the camera, so the map stays put under the user's finger.
    connect(m_map, &MapCanvas::tapped, this, [this](GeoCoordinate coordinate) { setCoordinate(coordinate); });
    // Only the extent is taken over. The region's centre is ignored, because panning must not move
    // the chosen coordinate.
    connect(m_map, &MapCanvas::cameraChangeEnded, this, [this](const GeoRegion &region) { m_span = region.span; });
    body->addWidget(m_map, 1);

    body->addWidget(new Divider(Qt::Horizontal, this));
    body->addWidget(makeControls());

    applyStyle();
    showCoordinate();
    resize(sheetWidth, sheetHeight);
}

// The continuations of a running search need no such step: this object is their context, so they
// do not run once it is gone.
SimulatorLocationSheet::~SimulatorLocationSheet()
{
    // QDialog's destructor hides the window, and a field losing its focus then would call
    // back into this sheet after its own parts are gone.
    for (QLineEdit *field : findChildren<QLineEdit *>())
        disconnect(field, nullptr, this, nullptr);
}

QWidget *SimulatorLocationSheet::makeSearchRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margin, 10, margin, 10);
    layout->setSpacing(8);

    auto *icon = new SymbolView("magnifyingglass", Colors::secondaryLabel(this),
                                Symbols::sizeFor(Fonts::style(TextStyle::Body)), row);
    icon->setObjectName(QStringLiteral("searchIcon"));
    layout->addWidget(icon);

    m_queryField = new QLineEdit(row);
    m_queryField->setObjectName(QStringLiteral("query"));
    m_queryField->setPlaceholderText(QStringLiteral("Ort suchen, z. B. Wien oder Berlin"));
    m_queryField->setClearButtonEnabled(true);
    // updateSearchButton() uses m_searchButton, which is created further down, so the query text
    // must not be changed before then.
    connect(m_queryField, &QLineEdit::textChanged, this, &SimulatorLocationSheet::updateSearchButton);
    // Return reaches search() even while the button is disabled or hidden, which is why search()
    // checks for a blank query itself.
    connect(m_queryField, &QLineEdit::returnPressed, this, &SimulatorLocationSheet::search);
    layout->addWidget(m_queryField, 1);

    m_searchSpinner = new ActivitySpinner(smallSpinner, row);
    m_searchSpinner->setObjectName(QStringLiteral("searchSpinner"));
    m_searchSpinner->hide();
    layout->addWidget(m_searchSpinner);

    m_searchButton = plainButton(QStringLiteral("Suchen"), row);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    connect(m_searchButton, &QPushButton::clicked, this, &SimulatorLocationSheet::search);
    layout->addWidget(m_searchButton);

    m_searchErrorLabel = Labels::plain(QString(), row);
    m_searchErrorLabel->setObjectName(QStringLiteral("searchError"));
    m_searchErrorLabel->setWordWrap(false);
    m_searchErrorLabel->hide();
    layout->addWidget(m_searchErrorLabel);

    // The field starts empty and has sent no textChanged yet, so the button's first, disabled
    // state is set by hand.
    updateSearchButton();
    return row;
}

// Builds a titled field bound to one half of m_coordinate; the member pointer lets latitude and
// longitude share the code. It listens to textEdited, which fires for the user's edits but not for
// setText(), so the rounded text written by showCoordinate() is never read back into the
// coordinate. `row` must be a QHBoxLayout, as the cast below relies on it.
QLineEdit *SimulatorLocationSheet::makeNumberField(const QString &label, double GeoCoordinate::*member, QLayout *row)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    QLabel *title = Labels::plain(label, this);
    title->setObjectName(QStringLiteral("fieldTitle"));
    column->addWidget(title);

    auto *field = new QLineEdit(this);
    field->setAccessibleName(label);
    field->setFixedWidth(numberFieldWidth);
    // Every text that parses moves the coordinate; other text leaves it as it is.
    connect(field, &QLineEdit::textEdited, this, [this, member](const QString &text) {
        bool ok = false;
        const double value = Env<QLocale>::of(this).toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(value))
            return;
        m_coordinate.*member = value;
        // Moves only the marker. Rewriting the field here would disturb typing: "52.0" on the way
        // to "52.05" would shrink to "52".
        showMarker();
    });
    // Leaving the field replaces unparsable text with the last value that parsed: after "48.2x",
    // under a locale with a decimal point, it shows 48.2 again.
    connect(field, &QLineEdit::editingFinished, this, &SimulatorLocationSheet::showCoordinate);
    // Return also triggers editingFinished. The order of the two does not matter, since
    // centerMap() reads m_coordinate, which typing has already updated.
    connect(field, &QLineEdit::returnPressed, this, &SimulatorLocationSheet::centerMap);
    column->addWidget(field);
    static_cast<QHBoxLayout *>(row)->addLayout(column);
    return field;
}

QWidget *SimulatorLocationSheet::makeControls()
{
    auto *controls = new QWidget(this);
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(12);

    auto *coordinates = new QHBoxLayout;
    coordinates->setSpacing(10);
    m_latitudeField = makeNumberField(QStringLiteral("Breite"), &GeoCoordinate::latitude, coordinates);
    m_latitudeField->setObjectName(QStringLiteral("latitude"));
    m_longitudeField = makeNumberField(QStringLiteral("Länge"), &GeoCoordinate::longitude, coordinates);
    m_longitudeField->setObjectName(QStringLiteral("longitude"));
    m_centreButton = plainButton(QString(), controls);
    m_centreButton->setObjectName(QStringLiteral("centre"));
    m_centreButton->setToolTip(QStringLiteral("Karte auf diese Koordinaten zentrieren"));
    m_centreButton->setAccessibleName(QStringLiteral("Karte auf diese Koordinaten zentrieren"));
    connect(m_centreButton, &QPushButton::clicked, this, &SimulatorLocationSheet::centerMap);
    // Bottom alignment puts the button level with the fields rather than with the titles above
    // them.
    coordinates->addWidget(m_centreButton, 0, Qt::AlignBottom);
    coordinates->addStretch(1);
    column->addLayout(coordinates);

    auto *outcome = new QHBoxLayout;
    outcome->setSpacing(10);
    m_outcomeLabel = new SymbolLabel("checkmark.circle.fill", QString(), controls);
    m_outcomeLabel->setObjectName(QStringLiteral("outcome"));
    Labels::makeMessage(m_outcomeLabel->textLabel());
    m_outcomeLabel->hide();
    outcome->addWidget(m_outcomeLabel, 1);
    // Takes the room while there is no outcome, so that the buttons keep their size.
    outcome->addStretch(0);

    m_clearButton = plainButton(QStringLiteral("Zurücksetzen"), controls);
    m_clearButton->setObjectName(QStringLiteral("clear"));
    connect(m_clearButton, &QPushButton::clicked, this, [this] { apply(true); });
    outcome->addWidget(m_clearButton);

    m_applyButton = plainButton(QStringLiteral("Im Simulator setzen"), controls);
    m_applyButton->setObjectName(QStringLiteral("apply"));
    // A layout inside the button centres the spinner over the place where the label normally
    // stands; setBusy() shows one or the other.
    auto *inside = new QHBoxLayout(m_applyButton);
    inside->setContentsMargins(0, 0, 0, 0);
    m_applySpinner = new ActivitySpinner(smallSpinner, m_applyButton);
    m_applySpinner->setObjectName(QStringLiteral("applySpinner"));
    m_applySpinner->hide();
    inside->addWidget(m_applySpinner, 0, Qt::AlignCenter);
    connect(m_applyButton, &QPushButton::clicked, this, [this] { apply(false); });
    outcome->addWidget(m_applyButton);
    column->addLayout(outcome);
    return controls;
}

bool SimulatorLocationSheet::event(QEvent *event)
{
    const bool handled = SheetDialog::event(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationFontChange)
        applyStyle();
    // A changed locale alters only the notation, so the numbers are written anew from
    // m_coordinate: 52.52 becomes "52,52" under a German locale. The map is null while the
    // constructor is still at work on the search row.
    if (event->type() == EnvChangeEvent::type() && m_map) {
        m_map->setLocale(Env<QLocale>::of(this));
        showCoordinate();
    }
    return handled;
}

// Fonts, colours and icons are fixed values once set, so this runs again after each palette or
// application font change. It can be repeated at any time after construction and leaves the
// coordinate and the busy state alone.
void SimulatorLocationSheet::applyStyle()
{
    if (!m_map)
        return; // still being built
    const QColor secondary = Colors::secondaryLabel(this);
    m_searchErrorLabel->setFont(Fonts::style(TextStyle::Caption));
    Labels::setColour(m_searchErrorLabel, Colors::red());
    const QFont mono = Fonts::style(TextStyle::Body, QFont::Normal, FontDesign::Monospaced);
    for (QLineEdit *field : {m_latitudeField, m_longitudeField})
        field->setFont(mono);
    // makeNumberField() keeps no pointer to its titles, so they are found by object name; renaming
    // them there would leave them unstyled.
    for (QLabel *title : findChildren<QLabel *>(QStringLiteral("fieldTitle")))
        Labels::setStyle(title, Fonts::style(TextStyle::Caption2), secondary);
    const int large = Symbols::sizeFor(Fonts::style(TextStyle::Title3));
    m_centreButton->setIcon(Symbols::icon("scope", Colors::label(this), large));
    m_centreButton->setIconSize(QSize(large, large));
    ButtonColours::prominent(m_applyButton);
    // Does nothing during a command, so a change of style cannot bring the label back beside the
    // spinner.
    showApplyLabel();
    m_applySpinner->setColour(palette().color(QPalette::HighlightedText));
    m_outcomeLabel->setTextFont(Fonts::style(TextStyle::Caption));
    m_map->setLocale(Env<QLocale>::of(this));
    // The colour for success comes from the sheet's accent, so a visible outcome is shown again.
    // setOutcome() takes its argument by value, so passing it m_outcome's own content is harmless.
    if (m_outcome)
        setOutcome(*m_outcome);
}

// Leaves the camera alone; a caller that wants the map to follow calls centerMap() afterwards.
void SimulatorLocationSheet::setCoordinate(GeoCoordinate coordinate)
{
    m_coordinate = coordinate;
    showCoordinate();
}

void SimulatorLocationSheet::showCoordinate()
{
    const QLocale locale = Env<QLocale>::of(this);
    m_latitudeField->setText(numberText(m_coordinate.latitude, locale));
    m_longitudeField->setText(numberText(m_coordinate.longitude, locale));
    showMarker();
}

void SimulatorLocationSheet::showMarker()
{
    m_map->setMarker(MapMarker{m_coordinate, QStringLiteral("Standort"), Symbols::icon("mappin", Qt::white, 18),
                               Colors::red()});
}

// Trims just as search() does, so the button is enabled exactly when a search would start.
void SimulatorLocationSheet::updateSearchButton()
{
    m_searchButton->setEnabled(!m_queryField->text().trimmed().isEmpty());
}

// The spinner takes the button's place in the row, so just one of them is visible at a time.
void SimulatorLocationSheet::setSearching(bool searching)
{
    m_searching = searching;
    m_searchSpinner->setVisible(searching);
    m_searchButton->setVisible(!searching);
}

void SimulatorLocationSheet::setSearchError(std::optional<QString> message)
{
    m_searchError = std::move(message);
    m_searchErrorLabel->setText(m_searchError.value_or(QString()));
    m_searchErrorLabel->setVisible(m_searchError.has_value());
}

void SimulatorLocationSheet::search()
{
    const QString query = m_queryField->text().trimmed();
    if (query.isEmpty())
        return;
    setSearching(true);
    setSearchError(std::nullopt);
    // Return can start another search while one is running. The second raises the number from 1 to
    // 2, and the answer to request 1 is then dropped by finishSearch(), even when it arrives last.
    const int request = ++m_searchRequest;
    m_search->search(query)
        .then(this,
              [this, request](const PlaceSearchResult &result) {
                  // An error wins over any places that came with it. Passing `this` as context
                  // brings the continuation to the sheet's thread, where widgets may be touched.
                  if (result.error)
                      finishSearch(request, std::nullopt, QStringLiteral("Suche fehlgeschlagen"));
                  else if (result.places.isEmpty())
                      finishSearch(request, std::nullopt, QStringLiteral("Nichts gefunden"));
                  else
                      finishSearch(request, result.places.first().coordinate, std::nullopt);
              })
        .onCanceled(this, [this, request] {
            // A search that ends with neither places nor an error has failed.
            finishSearch(request, std::nullopt, QStringLiteral("Suche fehlgeschlagen"));
        });
}

void SimulatorLocationSheet::finishSearch(int request, const std::optional<GeoCoordinate> &found,
                                          std::optional<QString> message)
{
    // An outdated answer must change nothing, not even the spinner, which now stands for the newer
    // search.
    if (request != m_searchRequest)
        return; // a newer search owns the row
    // The coordinate has to be set first, because centerMap() reads it. A search without a result
    // leaves both the coordinate and the camera as they were.
    if (found) {
        setCoordinate(*found);
        centerMap();
    }
    setSearchError(std::move(message));
    setSearching(false);
}

void SimulatorLocationSheet::centerMap() { m_map->setCamera(m_coordinate, m_span, true); }

// On the way in, the width is measured before the text and icon are emptied, or the button would
// shrink to the spinner. On the way out, m_busy must already be false when showApplyLabel() is
// called, since that returns early during a command.
void SimulatorLocationSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_clearButton->setEnabled(!busy);
    if (busy) {
        // The button keeps its size while the spinner stands in for its label.
        m_applyButton->setMinimumWidth(m_applyButton->sizeHint().width());
        m_applyButton->setText(QString());
        m_applyButton->setIcon(QIcon());
    } else {
        // Lifts the fixed minimum, so the button can follow its label again if the font changed
        // during the command.
        m_applyButton->setMinimumWidth(0);
        showApplyLabel();
    }
    m_applySpinner->setVisible(busy);
    m_applyButton->setEnabled(!busy);
}

void SimulatorLocationSheet::showApplyLabel()
{
    if (m_busy)
        return;
    const int size = Symbols::sizeFor(m_applyButton->font());
    m_applyButton->setText(QStringLiteral("Im Simulator setzen"));
    m_applyButton->setIcon(Symbols::icon("location.fill", palette().color(QPalette::HighlightedText), size));
    m_applyButton->setIconSize(QSize(size, size));
}

// The outcome stays visible until the next one replaces it, also while another command is running.
void SimulatorLocationSheet::setOutcome(SimulatorLocation::Outcome outcome)
{
    m_outcome = std::move(outcome);
    m_outcomeLabel->setSymbol(m_outcome->ok ? Symbol("checkmark.circle.fill") : Symbol("exclamationmark.triangle.fill"));
    // Only the label gets the bounded text; m_outcome keeps the message whole for outcome().
    m_outcomeLabel->setText(Labels::boundedMessage(m_outcome->message));
    m_outcomeLabel->setColour(m_outcome->ok ? Colors::accent(this) : Colors::red());
    m_outcomeLabel->show();
}

void SimulatorLocationSheet::apply(bool clear)
{
    // The disabled buttons stop clicks only; this also covers direct calls to this public method.
    if (m_busy)
        return;
    setBusy(true);
    // The coordinate is read once, at the start, so later taps or typing do not alter the command
    // under way.
    QFuture<SimulatorLocation::Outcome> command =
        clear ? SimulatorLocation::clear(m_commandDeadline)
              : SimulatorLocation::set(m_coordinate.latitude, m_coordinate.longitude, m_commandDeadline);
    // The opener hears of every attempt, also when the sheet was closed while it ran (the
    // simulator got the location all the same): the continuation belongs to the
    // application, not to the sheet, and carries the actions and the coordinate with it.
    command.then(qApp, [sheet = QPointer<SimulatorLocationSheet>(this), clear, onApply = m_onApply,
                        onClear = m_onClear, coordinate = m_coordinate](const SimulatorLocation::Outcome &outcome) {
        // While the sheet exists, the opener gets the coordinate it holds now, which the user may
        // have moved since the command started; after that, the one captured at the start.
        const GeoCoordinate now = sheet ? sheet->m_coordinate : coordinate;
        if (sheet)
            sheet->setOutcome(outcome);
        if (clear) {
            if (onClear)
                onClear();
        } else if (onApply) {
            onApply(now.latitude, now.longitude);
        }
        // The pointer is tested again because the opener's action may have destroyed the sheet.
        // The busy state ends last, so an action that calls apply() on this sheet starts nothing.
        if (sheet)
            sheet->setBusy(false);
    });
}

} // namespace tsn
