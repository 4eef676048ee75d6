#pragma once

// The latest release as the release feed describes it; the names are the feed's JSON keys.

#include <QString>

#include <vector>

namespace GitHub {

struct Release {
    struct Asset {
        QString name;
        QString browser_download_url;
        bool operator==(const Asset &) const = default;
    };

    /// The version tag, such as "v1.4.0".
    QString tag_name;
    /// The release's web page.
    QString html_url;
    /// In the feed's order.
    std::vector<Asset> assets;

    bool operator==(const Release &) const = default;
};

} // namespace GitHub
