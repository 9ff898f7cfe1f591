#pragma once
#include <QString>
#include <QStringList>

namespace tsn::bench {

// A screenshot library of real image files: <fastlane>/screenshots/<locale>/ for each of
// the 39 store locales, with `perLocale` images at store slot sizes (iPhone, iPad, Watch):
// RGB PNGs, RGBA PNGs and JPEGs in turn, every tenth an original with a newer
// "-store.png" variant. Each distinct image is encoded once and its bytes copied.
struct GeneratedLibrary {
    QString fastlaneDirectory;
    QStringList locales;
    QStringList files; // every image, locale by locale
};

// Nothing (and `error` set) when a file cannot be written.
bool generateLibrary(const QString &fastlaneDirectory, int perLocale, GeneratedLibrary *library, QString *error);

} // namespace tsn::bench
