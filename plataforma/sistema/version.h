// Version information of the programs, compiled in (the build's project version).
#pragma once

#include <QString>

#include <optional>

namespace sys {

struct VersionInfo {
    QString fileVersion;  // "FileVersion": four numbers, e.g. "1.0.0.0"
    QString comments;     // "Comments"
    QString productName;  // "ProductName"
    QString companyName;  // "CompanyName"
};

const VersionInfo &versionInfo();

// A value by its version-information key ("FileVersion", "Comments", "ProductName",
// "CompanyName", "ProductVersion"), without regard to case; nullopt for another key.
std::optional<QString> versionValue(const QString &key);

}  // namespace sys
