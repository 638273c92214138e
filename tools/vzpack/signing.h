// Code signing with osslsigncode (Authenticode): the packed application, the installer and the
// uninstaller it writes. The keys are given on the command line as files, never as texts: a
// PKCS#12 file, or a certificate and its private key in PEM, and a file holding the password.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vz::vzpack {

struct SigningKeys {
    std::string pkcs12;      // --sign-pkcs12 FILE
    std::string certificate; // --sign-cert FILE (PEM, the chain may follow)
    std::string key;         // --sign-key FILE (PEM)
    std::string passFile;    // --sign-pass-file FILE: the password of the PKCS#12 file or the key
    std::string timestamp;   // --sign-timestamp URL: an Authenticode timestamp server

    bool given() const { return !pkcs12.empty() || !certificate.empty() || !key.empty(); }
    // The options as osslsigncode takes them (without -in and -out).
    std::vector<std::string> osslsigncodeOptions() const;
    // The options as vzpack takes them, one a line, for `vzpack sign --options-file`; the files
    // as absolute paths, since that vzpack runs in another folder.
    std::string optionLines() const;
};

// The usage lines of the signing options.
inline constexpr char kSigningUsage[] =
    "[--sign-pkcs12 FILE | --sign-cert FILE --sign-key FILE] [--sign-pass-file FILE] [--sign-timestamp URL]";

// Takes the signing option at args[i] (and its value): 1 taken (i moves to the value), 0 not a
// signing option, -1 a mistake written to `err`.
int takeSigningOption(const std::vector<std::string>& args, std::size_t& i, SigningKeys& keys,
                      std::ostream& err);

// What is missing or contradictory in the keys (a certificate without its key, a PKCS#12 file
// with a certificate too, a file that does not exist), or nothing.
std::optional<std::string> signingKeysProblem(const SigningKeys& keys);

// Signs `file` in place: osslsigncode writes a signed copy beside it, which then replaces it.
// `description` is the signature's program name. False with `why` when it cannot.
bool signFile(const std::filesystem::path& file, const SigningKeys& keys, const std::string& description,
              std::string& why);

// `vzpack sign [options] FILE`: signs FILE in place. Also what makensis runs on the uninstaller.
int signCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace vz::vzpack
