#pragma once
#include "core/support/EnumTable.h"

#include <QHashFunctions>
#include <QString>

namespace tsn {

// Which App Store version statuses and downloads read. Persisted by raw value under
// "asc.versionPreference"; a missing or unknown value reads as the first case.
enum class VersionSource { EditableThenLive, Live };

template <>
struct EnumTraits<VersionSource> {
    static constexpr std::array table{
        std::pair{VersionSource::EditableThenLive, std::string_view("editableThenLive")},
        std::pair{VersionSource::Live, std::string_view("live")},
    };
};

// The user's preferred way of connecting to App Store Connect ("asc.connectionMode").
enum class ConnectionMode { Browser, ApiKey };

template <>
struct EnumTraits<ConnectionMode> {
    static constexpr std::array table{
        std::pair{ConnectionMode::Browser, std::string_view("browser")},
        std::pair{ConnectionMode::ApiKey, std::string_view("apiKey")},
    };
};

// The selection in the main window's sidebar: one project, the connection page or
// the settings page.
struct SidebarItem {
    enum class Kind { Project, Connection, Settings };
    Kind kind = Kind::Settings;
    QString projectID; // only for Kind::Project

    static SidebarItem project(QString id) { return {Kind::Project, std::move(id)}; }
    static SidebarItem connection() { return {Kind::Connection, {}}; }
    static SidebarItem settings() { return {Kind::Settings, {}}; }

    bool operator==(const SidebarItem &) const = default;
};

inline size_t qHash(const SidebarItem &item, size_t seed = 0)
{
    seed = ::qHash(int(item.kind), seed);
    return item.kind == SidebarItem::Kind::Project ? ::qHash(item.projectID, seed) : seed;
}

} // namespace tsn
