// The portable rules of movie loading: the names of the files an older movie is written to,
// stamping the form id into the bridge movie, and mapping a player's resource URL to a file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vz {

// The URL prefix by which a movie names a file of the working directory. The host word is
// reserved by the runtime and never looked up on a network: "http://vzlocal/data/a.xml"
// names "data/a.xml" under the working directory.
inline constexpr wchar_t kLocalHostPrefix[] = L"http://vzlocal/";
// The host word of that prefix, which no other spelling of a URL may send to a network either.
inline constexpr wchar_t kLocalHostWord[] = L"vzlocal";

// The placeholder the bridge movie carries where the form id goes.
inline constexpr char kBridgeIdPlaceholder[] = "!}id}!";

// "~swd" + (formId + 1) + ".dat": the older movie itself.
std::wstring movieDataFileName(std::int32_t formId);
// "~swd" + (formId + 1) + ".swf": the bridge movie that loads it.
std::wstring bridgeMovieFileName(std::int32_t formId);

// The bridge movie with its first placeholder replaced by the form id as six digits with
// leading zeros. Nothing when the movie is empty, holds no placeholder, or the id does not
// fit in six digits.
std::optional<std::vector<std::uint8_t>> stampBridgeMovie(std::span<const std::uint8_t> movie,
                                                          std::int32_t formId);

// Who answers a resource request.
enum class ResourceRoute {
    LocalFile,    // the local host prefix, a file URL or a plain path: the runtime serves the file
    ReservedHost, // another spelling of the reserved host (other case, a port): never served and
                  // never passed on, so the word is never looked up on a network
    PlayerLoads,  // any other URL with a scheme (http, https, ftp...): the player control loads it
};
ResourceRoute resourceRoute(const std::wstring& url);

// The file a resource request names: the local host prefix and "file://" map into the working
// directory, anything else is used as it is.
std::wstring resolveResourcePath(const std::wstring& url, const std::wstring& workingDirectory);

// `folder` + "\" (only when it does not end with one) + `name`.
std::wstring joinPath(const std::wstring& folder, const std::wstring& name);

} // namespace vz
