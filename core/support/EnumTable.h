#pragma once
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tsn {

// Enumerations with string raw values specialise EnumTraits with one constexpr table
// of (case, raw value) pairs in declaration order:
//
//   template <> struct EnumTraits<AppPlatform> {
//       static constexpr std::array table{std::pair{AppPlatform::MacOS, std::string_view("macOS")}, ...};
//   };
template <typename E>
struct EnumTraits;

template <typename E>
QString rawValue(E value)
{
    for (const auto &[e, raw] : EnumTraits<E>::table) {
        if (e == value)
            return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    }
    return {};
}

// Exact, case-sensitive match of a raw value; anything else gives nothing.
template <typename E>
std::optional<E> fromRawValue(QStringView raw)
{
    for (const auto &[e, text] : EnumTraits<E>::table) {
        if (raw == QLatin1String(text.data(), qsizetype(text.size())))
            return e;
    }
    return std::nullopt;
}

template <typename E>
constexpr auto allCases()
{
    std::array<E, EnumTraits<E>::table.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = EnumTraits<E>::table[i].first;
    return cases;
}

} // namespace tsn
