/*
 * Recognises the fixed start-up request names and builds the answers to them as delimited wide
 * text. No state is kept between calls, so each result depends on the arguments alone. The class
 * manifest is the largest answer: a local writer appends class after class to one string, so the
 * order of calls in buildClassManifest is the order of classes in the text. Its machine data
 * arrives ready in ManifestValues; the two path helpers produce the forms described there for the
 * executable's folder and file name, and manifestFolderIds lists the ids that are later looked up
 * in the folder map.
 */
#include "bridge/handshake.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace vz {

// Compares the whole name, so a different case, a prefix or a trailing blank gives nullopt. A new
// StartupRequest value needs its own branch here, or its name will be reported as a module call.
std::optional<StartupRequest> startupRequestFromName(std::wstring_view name) {
    if (name == L"pelk.hasEI") {
        return StartupRequest::HasEI;
    }
    if (name == L"pelk.initialise") {
        return StartupRequest::Initialise;
    }
    if (name == L"pelk.initforms") {
        return StartupRequest::InitForms;
    }
    if (name == L"pelk.initppsv") {
        return StartupRequest::InitPpsv;
    }
    if (name == L"pelk.flash9ready") {
        return StartupRequest::Flash9Ready;
    }
    return std::nullopt;
}

std::wstring formatSequenceNumber(std::int32_t value) {
    // The longest result is -2147483648, 11 characters and the terminating zero, so 16 bytes hold
    // every 32-bit value.
    char buffer[16];
    // The precision sets a minimum number of digits and does not count the sign: 7 gives 000007,
    // -1 gives -000001, and 1234567 keeps all seven digits.
    std::snprintf(buffer, sizeof buffer, "%.6d", static_cast<int>(value));
    // The buffer holds only digits and perhaps a minus sign, so widening it character by character
    // needs no code page conversion.
    return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

// Takes the list by value because it is sorted in place; the caller's own order stays as it was.
// With main (id 1, standard) and tool (id 2, transparent) and caller 1, the entries are main,
// standard, thisForm and then tool, transparent, whichever came first in the input. An empty list
// gives an empty text.
std::wstring buildFormList(std::vector<FormListEntry> forms, std::int32_t callerId) {
    // Ids are not checked for duplicates. The stable sort keeps entries with equal ids in their
    // input order, so the text stays predictable.
    std::stable_sort(forms.begin(), forms.end(),
                     [](const FormListEntry& a, const FormListEntry& b) { return a.id < b.id; });
    std::wstring text;
    for (const FormListEntry& form : forms) {
        text += form.name;
        text += form.transparent ? L"<{!z!}>transparent" : L"<{!z!}>standard";
        // The marker is an extra part of the entry, not a replacement for the style. When callerId
        // matches no form, no entry carries it.
        if (form.id == callerId) {
            text += L"<{!z!}>thisForm";
        }
        text += L"<{!z!!}>";
    }
    return text;
}

std::vector<int> manifestFolderIds() {
    using namespace csidl;
    // These are the ids buildClassManifest passes to its folder lookup, so keep the two in step:
    // an id used there but absent from the map comes out as a lone backslash. System.Paths has
    // more entries than this list because its four allUsers properties reuse common folder ids.
    return {kPrograms,         kProgramFiles,  kWindows,        kSystem,          kDesktop,
            kPersonal,         kFavorites,     kStartup,        kRecent,          kFonts,
            kHistory,          kCookies,       kNetHood,        kStartMenu,       kAppData,
            kCommonAdminTools, kCommonAppData, kCommonPrograms, kCommonStartMenu, kCommonStartup};
}

// Works in three steps whose order matters: cut and append, make pairs single, then restore the
// network prefix. The second step also shortens the leading pair of a network path, which is why
// the third has to follow it.
std::wstring manifestFolderFromExePath(std::wstring_view exePath) {
    const std::size_t last = exePath.rfind(L'\\');
    // Only a backslash counts as a separator here, whereas fileNameFromPath accepts a slash too.
    // Without any backslash the folder is empty, and the text starts out as just the appended
    // backslash.
    std::wstring folder(last == std::wstring_view::npos ? std::wstring_view() : exePath.substr(0, last));
    folder += L'\\';
    // Pairs of backslashes made single, left to right.
    std::wstring single;
    single.reserve(folder.size());
    // Reads from folder and writes to single, so a backslash already written is never paired
    // again: two in a row become one, three become two and four become two.
    for (std::size_t i = 0; i < folder.size(); ++i) {
        single += folder[i];
        // The bounds test comes before the look at the next character, since the text ends in a
        // backslash and the last one has no successor.
        if (folder[i] == L'\\' && i + 1 < folder.size() && folder[i + 1] == L'\\') {
            // Steps over the second half of the pair; the loop's own increment then moves on to
            // the character after it.
            ++i;
        }
    }
    if (!single.empty() && single.front() == L'\\') {
        single.insert(single.begin(), L'\\');
    }
    return single;
}

// Cuts at whichever separator comes last, so C:\demo/run.exe gives run.exe. A path without a
// separator is returned whole, and one that ends in a separator gives an empty text.
std::wstring fileNameFromPath(std::wstring_view path) {
    const std::size_t last = path.find_last_of(L"\\/");
    return std::wstring(last == std::wstring_view::npos ? path : path.substr(last + 1));
}

namespace {

// One property entry; a missing default writes only three fields.
struct Prop {
    // The three views do not own their text. They are filled from string literals here, which live
    // for the whole program; a view of a temporary string would dangle by the time the entry is
    // written.
    std::wstring_view name;
    std::wstring_view type;
    std::wstring_view access;
    // Owns its text because some defaults are computed, such as folder paths and screen sizes. An
    // absent value differs from an empty one: the empty one still writes its separator.
    std::optional<std::wstring> value;
};

// The default given to many properties below. It is one blank, which the writer treats as a value
// like any other, so such entries still have four fields.
constexpr std::wstring_view kSp = L" ";

// Collects the manifest in one string. The delimiters nest: "<{z}>" separates the parts of a
// property, "<{!z!}>" ends a property, "<{!!z!!}>" sets the class name apart from its properties
// and "<{!z!!}>" ends the class. Each method writes one complete class, so calls can follow one
// another without any separator in between. Texts are appended unescaped, so a value must not
// contain a delimiter.
class ManifestWriter {
public:
    // A class written as its name alone.
    void bare(std::wstring_view name) {
        text_ += name;
        text_ += L"<{!z!!}>";
    }
    // A class with the property separator and nothing after it.
    void noProperties(std::wstring_view name) {
        text_ += name;
        text_ += L"<{!!z!!}><{!z!!}>";
    }
    // `terminateLast` false leaves the last entry without its "<{!z!}>" (the Application class).
    void properties(std::wstring_view name, const std::vector<Prop>& props, bool terminateLast = true) {
        // Writing @HTTP with its single id property gives
        // "@HTTP<{!!z!!}>id<{z}>integer<{z}>set<{z}>-1<{!z!}><{!z!!}>".
        text_ += name;
        text_ += L"<{!!z!!}>";
        std::size_t i = 0;
        for (const Prop& p : props) {
            text_ += p.name;
            text_ += L"<{z}>";
            text_ += p.type;
            text_ += L"<{z}>";
            text_ += p.access;
            // The separator belongs to the value, so an entry without a default ends right after
            // its access word and not with a dangling separator.
            if (p.value) {
                text_ += L"<{z}>";
                text_ += *p.value;
            }
            // The increment makes i the number of entries written so far. Of three entries the
            // first two see 1 and 2, both below 3, and are always ended; the last sees 3, so
            // terminateLast alone decides.
            if (++i < props.size() || terminateLast) {
                text_ += L"<{!z!}>";
            }
        }
        text_ += L"<{!z!!}>";
    }
    // Gives access to the writer's own string so that the finished text can be moved out instead
    // of copied.
    std::wstring& text() { return text_; }

private:
    std::wstring text_;
};

// The conversion from a string view to std::wstring is explicit, so a view such as kSp cannot
// initialise Prop::value by itself.
std::wstring str(std::wstring_view v) {
    return std::wstring(v);
}

} // namespace

// Writes the extension classes first and then a fixed sequence of built-in ones. The sequence does
// not follow the dotted names: Dialogs.BrowseFile comes before Dialogs, for example. Besides the
// extension names, only Application, System and System.Paths take data from the arguments; the
// rest is constant.
std::wstring buildClassManifest(const std::vector<std::wstring>& moduleNames, const ManifestValues& values) {
    ManifestWriter w;
    w.noProperties(L"Extensions");
    constexpr std::wstring_view prefix = L"pelk.Extensions";
    // The prefix is 15 characters long and a name must have more than 16, so at least one
    // character is left after the skipped one. The input order is kept and repeated names are not
    // filtered out.
    for (const std::wstring& module : moduleNames) {
        // The character after the prefix (normally a dot) is skipped.
        if (module.size() > prefix.size() + 1 &&
            std::wstring_view(module).substr(0, prefix.size()) == prefix) {
            // For pelk.Extensions.Demo the cut at position 16 leaves Demo, and the class is
            // written as Extensions.Demo.
            w.noProperties(L"Extensions." + module.substr(prefix.size() + 1));
        }
    }

    w.properties(L"GlobalVariables", {{L"", L"string", L"ppsv", str(L"")}});

    // The placed objects share their id and geometry properties.
    auto placed = [](std::initializer_list<Prop> rest) {
        // Builds a new list for each class, with these five entries always ahead of the class's
        // own. A change to a default here reaches every class written through this helper.
        std::vector<Prop> all = {{L"id", L"integer", L"set", str(L"-1")},
                                 {L"width", L"integer", L"getset", str(L"300")},
                                 {L"height", L"integer", L"getset", str(L"200")},
                                 {L"x", L"integer", L"getset", str(L"0")},
                                 {L"y", L"integer", L"getset", str(L"0")}};
        // The elements of an initializer list are const, so the entries are copied rather than
        // moved.
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    w.properties(L"@Browser", placed({{L"url", L"string", L"getset", str(L"0")},
                                      {L"visible", L"boolean", L"getset", str(L"true")},
                                      {L"source", L"string", L"getset", str(L"0")},
                                      {L"title", L"string", L"get", str(L"0")},
                                      {L"isBusy", L"boolean", L"get", str(L"false")},
                                      {L"favorites", L"array", L"get", str(L"[]")},
                                      {L"userAgent", L"string", L"set", str(L"0")}}));
    // With the shared entries this class has six properties, id to y and then visible.
    w.properties(L"@ActiveX", placed({{L"visible", L"boolean", L"getset", str(L"true")}}));
    w.properties(L"@MediaPlayer6", placed({{L"visible", L"boolean", L"getset", str(L"true")},
                                           {L"duration", L"string", L"getset", str(L"0")},
                                           {L"position", L"string", L"getset", str(L"0")},
                                           {L"balance", L"string", L"getset", str(L"0")},
                                           {L"volume", L"string", L"getset", str(L"0")},
                                           {L"isInstalled", L"boolean", L"getset", str(L"true")},
                                           {L"canSeek", L"boolean", L"getset", str(L"false")},
                                           {L"canScan", L"boolean", L"getset", str(L"false")}}));
    // The writer does not relate a default to its declared type. Boolean defaults therefore appear
    // exactly as spelled here, 0 for visible and false for canSeek.
    w.properties(L"@MediaPlayer", placed({{L"visible", L"boolean", L"getset", str(L"0")},
                                          {L"duration", L"string", L"getset", str(L"0")},
                                          {L"position", L"string", L"getset", str(L"0")},
                                          {L"currentMarker", L"string", L"getset", str(L"0")},
                                          {L"volume", L"string", L"getset", str(L"0")},
                                          {L"balance", L"string", L"getset", str(L"0")},
                                          {L"markerCount", L"string", L"getset", str(L"0")},
                                          {L"source", L"string", L"getset", str(L"0")},
                                          {L"mediaName", L"string", L"getset", str(L"0")},
                                          {L"mediaWidth", L"string", L"getset", str(L"0")},
                                          {L"mediaHeight", L"string", L"getset", str(L"0")},
                                          {L"isInstalled", L"boolean", L"getset", str(L"0")},
                                          {L"canSeek", L"boolean", L"getset", str(L"false")},
                                          {L"canScan", L"boolean", L"getset", str(L"false")}}));
    // Both classes get the same properties and differ only in name, so an edit to this list
    // changes the two together.
    for (std::wstring_view name : {L"@QuickTime", L"@RealMedia"}) {
        w.properties(name, placed({{L"visible", L"boolean", L"getset", str(L"0")},
                                   {L"duration", L"string", L"getset", str(L"0")},
                                   {L"position", L"string", L"getset", str(L"0")},
                                   {L"isInstalled", L"boolean", L"getset", str(L"0")}}));
    }
    w.properties(L"@Shockwave", placed({{L"visible", L"boolean", L"getset", str(L"0")},
                                        {L"bgcolor", L"string", L"getset", str(L"0")},
                                        {L"currentFrame", L"string", L"getset", str(L"0")}}));
    for (std::wstring_view name : {L"@PDF7", L"@PDF"}) {
        w.properties(name, placed({{L"visible", L"boolean", L"getset", str(L"0")},
                                   {L"scrollbars", L"string", L"getset", str(L"0")},
                                   {L"toolbar", L"string", L"getset", str(L"0")}}));
    }

    // The false at the end means that the filenameUnicode value is followed directly by the end of
    // the class. The plain and the Unicode properties are filled from the same wide strings, so
    // each pair carries identical text.
    w.properties(L"Application",
                 {{L"title", L"string", L"getset", str(kSp)},
                  {L"isMinimized", L"boolean", L"get", str(kSp)},
                  {L"path", L"string", L"ppsv", values.exeFolder},
                  {L"pathUnicode", L"string", L"ppsv", values.exeFolder},
                  {L"filename", L"string", L"ppsv", values.exeFile},
                  {L"filenameUnicode", L"string", L"ppsv", values.exeFile}},
                 false);
    w.noProperties(L"Application.Screensaver");
    w.noProperties(L"Application.Kiosk");

    // Only the screen sizes are taken from the machine here. They are declared as strings and
    // written in decimal, so a width of 1920 becomes 1920 without padding or grouping.
    w.properties(L"System", {{L"localTime", L"string", L"getset", str(kSp)},
                             {L"CPUSpeed", L"string", L"getset", str(kSp)},
                             {L"RAMSize", L"string", L"getset", str(kSp)},
                             {L"computerOwner", L"string", L"get", str(kSp)},
                             {L"computerCompany", L"string", L"get", str(kSp)},
                             {L"computerName", L"string", L"get", str(kSp)},
                             {L"isAdmin", L"boolean", L"get", str(kSp)},
                             {L"servicePack", L"string", L"get", str(kSp)},
                             {L"language", L"string", L"get", str(kSp)},
                             {L"winVerString", L"string", L"get", str(kSp)},
                             {L"winVerStringDetail", L"string", L"get", str(kSp)},
                             {L"CDDrive", L"string", L"get", str(kSp)},
                             {L"screenWidth", L"string", L"ppsv", std::to_wstring(values.screenWidth)},
                             {L"screenHeight", L"string", L"ppsv", std::to_wstring(values.screenHeight)},
                             {L"isUsingEI", L"string", L"ppsv", str(L"true")}});

    // A folder the shell cannot resolve is the empty text, so its value is a lone backslash.
    auto folder = [&values](int id) {
        // Uses find because the map is const and operator[] would have to insert a missing id.
        auto it = values.specialFolders.find(id);
        // The map holds paths without a final backslash, so C:\Windows is written as C:\Windows\.
        return (it == values.specialFolders.end() ? std::wstring() : it->second) + L"\\";
    };
    using namespace csidl;
    // The temp entry bypasses the folder helper because tempPath already ends in a backslash and
    // would otherwise get a second one. The allUsers entries look up the same ids as their common
    // counterparts and so always show the same paths.
    w.properties(L"System.Paths", {{L"programs", L"string", L"ppsv", folder(kPrograms)},
                                   {L"programFiles", L"string", L"ppsv", folder(kProgramFiles)},
                                   {L"windows", L"string", L"ppsv", folder(kWindows)},
                                   {L"system", L"string", L"ppsv", folder(kSystem)},
                                   {L"temp", L"string", L"ppsv", values.tempPath},
                                   {L"desktop", L"string", L"ppsv", folder(kDesktop)},
                                   {L"personal", L"string", L"ppsv", folder(kPersonal)},
                                   {L"favorites", L"string", L"ppsv", folder(kFavorites)},
                                   {L"startup", L"string", L"ppsv", folder(kStartup)},
                                   {L"recent", L"string", L"ppsv", folder(kRecent)},
                                   {L"fonts", L"string", L"ppsv", folder(kFonts)},
                                   {L"history", L"string", L"ppsv", folder(kHistory)},
                                   {L"cookies", L"string", L"ppsv", folder(kCookies)},
                                   {L"network", L"string", L"ppsv", folder(kNetHood)},
                                   {L"startMenu", L"string", L"ppsv", folder(kStartMenu)},
                                   {L"appData", L"string", L"ppsv", folder(kAppData)},
                                   {L"commonAdminTools", L"string", L"ppsv", folder(kCommonAdminTools)},
                                   {L"commonAppData", L"string", L"ppsv", folder(kCommonAppData)},
                                   {L"commonPrograms", L"string", L"ppsv", folder(kCommonPrograms)},
                                   {L"commonStartMenu", L"string", L"ppsv", folder(kCommonStartMenu)},
                                   {L"commonStartup", L"string", L"ppsv", folder(kCommonStartup)},
                                   {L"allUsersAppData", L"string", L"ppsv", folder(kCommonAppData)},
                                   {L"allUsersPrograms", L"string", L"ppsv", folder(kCommonPrograms)},
                                   {L"allUsersStartMenu", L"string", L"ppsv", folder(kCommonStartMenu)},
                                   {L"allUsersStartup", L"string", L"ppsv", folder(kCommonStartup)}});

    w.properties(L"Dialogs.BrowseFile", {{L"defaultDirectory", L"string", L"getset", str(kSp)},
                                         {L"title", L"string", L"getset", str(kSp)},
                                         {L"filterList", L"string", L"getset", str(kSp)},
                                         {L"defaultExtension", L"string", L"getset", str(kSp)},
                                         {L"buttonText", L"string", L"getset", str(kSp)},
                                         {L"filterText", L"string", L"getset", str(kSp)},
                                         {L"defaultFilename", L"string", L"getset", str(kSp)},
                                         {L"allowMultiple", L"boolean", L"getset", str(kSp)}});
    // Written as a bare name, without the property separator that noProperties adds, so the two
    // forms give different text and are not interchangeable.
    w.bare(L"Dialogs");
    w.properties(L"Dialogs.BrowseFileUnicode", {{L"defaultDirectory", L"string", L"getset", str(kSp)},
                                                {L"title", L"string", L"getset", str(kSp)},
                                                {L"filterList", L"string", L"getset", str(kSp)},
                                                {L"defaultExtension", L"string", L"getset", str(kSp)},
                                                {L"defaultFilename", L"string", L"getset", str(kSp)},
                                                {L"allowMultiple", L"boolean", L"getset", str(kSp)}});
    w.noProperties(L"Menu");
    w.properties(L"Menu.Tray",
                 {{L"iconHint", L"string", L"set", str(kSp)}, {L"menuType", L"string", L"set", str(kSp)}});
    w.properties(L"Menu.Main", {{L"menuType", L"string", L"set", str(kSp)}});
    w.properties(L"Menu.Context", {{L"menuType", L"string", L"set", str(kSp)}});
    // The order inside the list is the order in the manifest, with Database.MySQL ahead of
    // Database itself.
    for (std::wstring_view name :
         {L"Database.MySQL", L"Database", L"Database.MSAccess", L"Database.ADO", L"Database.SQLite",
          L"FileExplorer", L"FileExplorer.ComboBox", L"FileExplorer.ListView", L"FileExplorer.TreeView",
          L"Input.Mouse", L"Input.Joystick", L"Input.Tablet", L"String", L"@DLL"}) {
        w.noProperties(name);
    }
    // The isPresent value is a fixed text like isUsingEI above; no network state is consulted.
    w.properties(L"Network", {{L"IPAddress", L"string", L"getset", str(kSp)},
                              {L"isPresent", L"string", L"ppsv", str(L"true")}});
    w.noProperties(L"Process");
    // Lists its own id and does not use the placed helper, so it has no position or size
    // properties.
    w.properties(L"@FTP", {{L"id", L"integer", L"set", str(L"-1")},
                           {L"initialDir", L"string", L"getset", str(kSp)},
                           {L"currentDir", L"string", L"getset", str(kSp)},
                           {L"isConnected", L"boolean", L"getset", str(kSp)},
                           {L"account", L"string", L"getset", str(kSp)},
                           {L"async", L"boolean", L"getset", str(kSp)},
                           {L"error", L"string", L"getset", str(kSp)},
                           {L"success", L"boolean", L"getset", str(kSp)},
                           {L"loggerData", L"string", L"getset", str(kSp)},
                           {L"logger", L"string", L"set", str(kSp)},
                           {L"isBusy", L"boolean", L"getset", str(kSp)},
                           {L"lastReply", L"string", L"getset", str(kSp)},
                           {L"noop", L"string", L"getset", str(kSp)},
                           {L"passive", L"string", L"getset", str(kSp)},
                           {L"serverType", L"string", L"getset", str(kSp)},
                           {L"supportsResume", L"boolean", L"getset", str(kSp)},
                           {L"timeout", L"string", L"getset", str(kSp)},
                           {L"transferMode", L"string", L"getset", str(kSp)},
                           {L"transferTime", L"string", L"getset", str(kSp)},
                           {L"bytesTransferred", L"string", L"getset", str(kSp)}});
    // Most entries have no default and end after the access word, as in
    // "name<{z}>string<{z}>get<{!z!}>". Only id, type and style carry a fourth field. The "@" in
    // the first four access words is part of the text and is written unchanged.
    w.properties(L"@Forms", {{L"id", L"string", L"@set", str(L"0")},
                             {L"type", L"string", L"@set", str(L"standard")},
                             {L"title", L"string", L"@getset", std::nullopt},
                             {L"titleUnicode", L"string", L"@set", std::nullopt},
                             {L"alpha", L"number", L"getset", std::nullopt},
                             {L"baseURL", L"string", L"getset", std::nullopt},
                             {L"bgColor", L"string", L"getset", std::nullopt},
                             {L"isCreated", L"boolean", L"get", std::nullopt},
                             {L"windowState", L"string", L"getset", std::nullopt},
                             {L"x", L"string", L"getset", std::nullopt},
                             {L"y", L"string", L"getset", std::nullopt},
                             {L"width", L"string", L"getset", std::nullopt},
                             {L"height", L"string", L"getset", std::nullopt},
                             {L"visible", L"boolean", L"getset", std::nullopt},
                             {L"name", L"string", L"get", std::nullopt},
                             {L"style", L"string", L"set", str(L"standard")},
                             {L"showMaxBtn", L"boolean", L"set", std::nullopt},
                             {L"showMinBtn", L"boolean", L"set", std::nullopt},
                             {L"showSysBtn", L"boolean", L"set", std::nullopt},
                             {L"leftMouseBtn", L"boolean", L"set", std::nullopt}});
    w.properties(L"COMPort", {{L"initialDTR", L"string", L"getset", str(L"-1")},
                              {L"initialRTS", L"string", L"getset", str(kSp)},
                              {L"txBuffer", L"integer", L"set", str(kSp)},
                              {L"rxBuffer", L"integer", L"set", str(kSp)},
                              {L"ports", L"string", L"getset", str(kSp)}});
    // These classes and those of the later bare list are names alone, each followed only by the
    // end-of-class delimiter.
    for (std::wstring_view name : {L"Flash", L"FileSystem", L"Network.UDP.Socket", L"Network.TCP.Socket",
                                   L"System.DirectX", L"Network.Mail"}) {
        w.bare(name);
    }
    w.properties(L"Dialogs.BrowseFolder", {{L"defaultDirectory", L"string", L"getset", str(kSp)},
                                           {L"title", L"string", L"getset", str(kSp)}});
    for (std::wstring_view name :
         {L"System.JScript", L"System.VBScript", L"Encryption", L"Image", L"Image.ScreenCapture",
          L"Exception", L"Exception.DebugWindow", L"Network.UDP.TFTP", L"Network.HTTPD", L"System.Registry",
          L"Network.TCP.ProxyHTTP", L"Clipboard", L"Input.Twain", L"Application.Library",
          L"Network.TCP.FileServer", L"Application.Timer", L"FileSystem.BinaryFile"}) {
        w.bare(name);
    }
    w.properties(L"@HTTP", {{L"id", L"integer", L"set", str(L"-1")}});
    w.noProperties(L"Audio");
    // text() returns a reference, so without the move the whole manifest would be copied. The
    // writer is local and is not used again.
    return std::move(w.text());
}

} // namespace vz
