#pragma once
#include "app/kit/Env.h"

namespace tsn {

// Whether the contact rows of a subtree are plain rows that show their values without
// linking them (a host showing the pages where nothing should open). Off by default; a
// host installs it for a subtree with setLegalContactDisplayOnly().
struct LegalContactDisplayOnly {
    bool on = false;
};

template <>
struct EnvKey<LegalContactDisplayOnly> {
    static constexpr const char *property = "tsn.env.legalContactDisplayOnly";
    static LegalContactDisplayOnly defaultValue() { return {}; }
};

// GUI thread only.
inline bool legalContactDisplayOnly(const QWidget *widget)
{
    return Env<LegalContactDisplayOnly>::of(widget).on;
}

inline void setLegalContactDisplayOnly(QWidget *subtree, bool displayOnly)
{
    Env<LegalContactDisplayOnly>::install(subtree, LegalContactDisplayOnly{displayOnly});
}

} // namespace tsn
