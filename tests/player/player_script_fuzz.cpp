// Fuzzes what reaches the player from outside: script bytes of a movie (parsed and run against
// a host whose calls answer and re-enter the runner) and CallFunction request texts.
#include "player/script/invoke_xml.h"
#include "player/script/player_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class FuzzHost final : public vz::player::ScriptHost {
public:
    void externalCall(std::string_view request, std::string& answer) override {
        const std::string before(request);
        answer = "<string>" + std::to_string(request.size()) + "</string>";
        if (runner && ++depth < 3) {
            runner->setVariable("reentered", before.substr(0, 8));
            runner->callFunction("f", {before.substr(0, 4)});
        }
        --depth;
        // The calls made meanwhile must leave this call's texts alone.
        if (request != before || answer != "<string>" + std::to_string(before.size()) + "</string>") {
            std::abort();
        }
    }
    void log(const std::string& line) override { bytes += line.size(); }
    bool gotoFrame(int64_t frame) override { return frame <= 3; }
    bool gotoLabel(const std::string& label) override { return label == "a"; }
    void setPlaying(bool) override {}
    void fsCommand(const std::string&, const std::string&) override {}
    uint64_t nowMs() override { return now += 7; }

    vz::player::ScriptRunner* runner = nullptr;
    int depth = 0;
    size_t bytes = 0;
    uint64_t now = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto parsed = vz::player::parseInvokeRequest(text)) {
        (void)vz::player::buildInvokeRequest(parsed->name, {});
    }
    (void)vz::player::xmlUnescape(text);

    FuzzHost host;
    vz::player::ScriptRunner runner(vz::player::parseScript(text), host);
    host.runner = &runner;
    runner.resume();
    for (int i = 0; i < 8 && !runner.finished(); ++i) {
        runner.frameTick();
        runner.setVariable("go", "1");
        runner.callFunction("f", {"x", "y"});
        runner.resume();
    }
    return 0;
}
