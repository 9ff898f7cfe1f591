#pragma once
#include "app/automation/SimulatorLocation.h"
#include "app/kit/SheetDialog.h"
#include "app/platform/GeoCoordinate.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tsn {
class ActivitySpinner;
class MapCanvas;
class PlaceSearch;
class SymbolLabel;

// The sheet that picks a coordinate and sets it as the booted simulator's location, or
// resets that location. The user searches a place, taps the map or types latitude and
// longitude; a red marker shows the coordinate. It keeps nothing itself: after every
// set attempt it calls onApply with the coordinate, after every reset attempt onClear,
// whatever the simulator answered, also when the sheet was closed while the command ran
// (the actions then outlive the sheet: they must guard what they touch), and shows the
// outcome. Setting and resetting leave it open; it deletes itself when closed. GUI
// thread only.
class SimulatorLocationSheet : public SheetDialog {
    Q_OBJECT
public:
    using ApplyAction = std::function<void(double latitude, double longitude)>;
    using ClearAction = std::function<void()>;

    // The coordinate the opener holds (37.3349, -122.009 when it holds none), the map
    // centred on it 0.05° across. `search` null: the offline place search.
    SimulatorLocationSheet(double latitude, double longitude, ApplyAction onApply, ClearAction onClear,
                           QWidget *parent = nullptr, std::unique_ptr<PlaceSearch> search = nullptr);
    ~SimulatorLocationSheet() override;

    static constexpr double initialSpan = 0.05;

    double latitude() const { return m_coordinate.latitude; }
    double longitude() const { return m_coordinate.longitude; }
    // The map's extent as it last reported it; centerMap() keeps it.
    GeoSpan span() const { return m_span; }
    bool isBusy() const { return m_busy; }
    const std::optional<SimulatorLocation::Outcome> &outcome() const { return m_outcome; }
    bool isSearching() const { return m_searching; }
    const std::optional<QString> &searchError() const { return m_searchError; }

    // Looks up the query (without surrounding space; a blank one starts nothing) and
    // moves the coordinate and the map to the first place found.
    void search();
    // Glides the map to the coordinate at the span it last reported.
    void centerMap();
    // Sets (or with `clear` resets) the simulator's location, then tells the opener.
    void apply(bool clear);
    // How long a set or reset waits for the simulator (SimulatorLocation::defaultDeadline).
    void setCommandDeadline(std::chrono::milliseconds deadline) { m_commandDeadline = deadline; }

    MapCanvas *map() const { return m_map; }
    QLineEdit *queryField() const { return m_queryField; }
    QPushButton *searchButton() const { return m_searchButton; }
    ActivitySpinner *searchSpinner() const { return m_searchSpinner; }
    QLabel *searchErrorLabel() const { return m_searchErrorLabel; }
    QLineEdit *latitudeField() const { return m_latitudeField; }
    QLineEdit *longitudeField() const { return m_longitudeField; }
    QPushButton *centreButton() const { return m_centreButton; }
    SymbolLabel *outcomeLabel() const { return m_outcomeLabel; }
    QPushButton *clearButton() const { return m_clearButton; }
    QPushButton *applyButton() const { return m_applyButton; }
    ActivitySpinner *applySpinner() const { return m_applySpinner; }

protected:
    bool event(QEvent *event) override;

private:
    QWidget *makeSearchRow();
    QWidget *makeControls();
    QLineEdit *makeNumberField(const QString &label, double GeoCoordinate::*member, QLayout *row);

    void setCoordinate(GeoCoordinate coordinate);
    void setSearching(bool searching);
    void setSearchError(std::optional<QString> message);
    void setBusy(bool busy);
    void setOutcome(SimulatorLocation::Outcome outcome);
    void finishSearch(int request, const std::optional<GeoCoordinate> &found, std::optional<QString> message);
    void showCoordinate();
    void showMarker();
    void showApplyLabel();
    void updateSearchButton();
    void applyStyle();

    GeoCoordinate m_coordinate;
    GeoSpan m_span{initialSpan, initialSpan};
    bool m_busy = false;
    std::chrono::milliseconds m_commandDeadline = SimulatorLocation::defaultDeadline;
    std::optional<SimulatorLocation::Outcome> m_outcome;
    bool m_searching = false;
    std::optional<QString> m_searchError;
    int m_searchRequest = 0;
    ApplyAction m_onApply;
    ClearAction m_onClear;
    std::unique_ptr<PlaceSearch> m_search;

    MapCanvas *m_map = nullptr;
    QLineEdit *m_queryField = nullptr;
    QPushButton *m_searchButton = nullptr;
    ActivitySpinner *m_searchSpinner = nullptr;
    QLabel *m_searchErrorLabel = nullptr;
    QLineEdit *m_latitudeField = nullptr;
    QLineEdit *m_longitudeField = nullptr;
    QPushButton *m_centreButton = nullptr;
    SymbolLabel *m_outcomeLabel = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_applyButton = nullptr;
    ActivitySpinner *m_applySpinner = nullptr;
};

} // namespace tsn
