// What the built-in modules need of the application object, its forms and the project
// container. The runtime gives the modules one implementation over RuntimeApp; tests give a
// fake. Everything here is called on the user-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

class FormInterface;

// The form that createForm asks for, after the module has checked its arguments.
struct RunTimeFormRequest {
    std::wstring name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Border style 0..5 ("standard" .. "noborder") and window kind (0 normal, 3 transparent).
    std::int32_t frameStyle = 0;
    std::int32_t windowKind = 0;
    // The movie file's bytes, read whole.
    std::vector<std::uint8_t> movie;
};

class BuiltinHost {
public:
    virtual ~BuiltinHost() = default;

    // The form with id 0, or null before it exists.
    virtual FormInterface* mainForm() = 0;
    // Every form in creation order, closed ones included until the application destroys them
    // (once their close has finished).
    virtual std::vector<FormInterface*> forms() = 0;
    // The next form id (the number of forms created so far).
    virtual std::int32_t formCount() = 0;
    // The form registered under the id, or null (closed and unknown forms).
    virtual FormInterface* findForm(std::int32_t id) = 0;

    // Stores the exit code and sends the close request to the main form's window.
    virtual void requestExit(std::int32_t code) = 0;
    // The main form's closeOrQuit: fade-out or hide, then the message loop ends.
    virtual void closeOrQuitMainForm() = 0;

    // Deciphered project variables; "pelk_notfound" when the name is not in the project.
    virtual std::wstring globalVariable(const std::wstring& name) = 0;
    virtual std::wstring secureVariable(const std::wstring& name) = 0;

    // The application title (also the print job's name); setTitle also sets the main
    // form's caption when a main form exists.
    virtual std::wstring title() = 0;
    virtual void setTitle(const std::wstring& title) = 0;

    // The minimise-to-tray flag and the application's minimise operation.
    virtual void setMinimizeToTray(bool toTray) = 0;
    virtual void minimizeApplication(std::int32_t formId) = 0;

    // Constructs, registers and creates a form at run time with the next form id; on failure
    // the form is removed again and destroyed. True when the form exists afterwards. The request's
    // movie moves on to the form (pass it with std::move to spare a copy).
    virtual bool createRunTimeForm(RunTimeFormRequest request) = 0;

    // The project's embedded library files: names in ascending order, and one file's
    // unscrambled bytes (nullopt when the project holds no file of that name, or when it cannot
    // be held in memory).
    virtual std::vector<std::wstring> libraryFileNames() = 0;
    virtual std::optional<std::vector<std::uint8_t>> libraryFile(const std::wstring& name) = 0;
    // Writes one file's unscrambled bytes to `path` (created or truncated) without holding a copy
    // of a large file in memory; false, and no file left at `path`, when the project holds no
    // file of that name or it cannot be written in full.
    virtual bool writeLibraryFile(const std::wstring& name, const std::wstring& path) = 0;
};

// The host every built-in module uses; set once by start-up (or a test) before the first call.
void setBuiltinHost(BuiltinHost* host);
BuiltinHost* builtinHost();

} // namespace vz
