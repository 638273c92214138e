#!/usr/bin/python3
"""The installer end to end, under Wine, in a fresh prefix of its own.

Makes installers with vzpack and NSIS's makensis for two versions of an application (the second
signed with a throwaway certificate) and a screen saver, then, in a Wine prefix made for this
test:
- a silent install puts the application, its extra files, the uninstaller, the Start-menu and
  desktop shortcuts (pointing at the application, starting in its folder) and the uninstall
  entry under HKCU where they belong, and nothing else;
- the installed application runs and ends with its movie's exit code, and gets its arguments;
- the newer version installs over the older one: the older one's files that the newer lacks go,
  the entry says the newer version, the installed files are signed; the older installer then
  refuses to go over the newer one and changes nothing;
- the uninstaller (the entry's quiet command) removes what was installed and leaves a file the
  user put there; a silent uninstall of a clean install leaves neither files nor the key;
- the screen saver's installer sets it as the user's screen saver and its uninstaller puts the
  previous one back;
- `vzpack run` runs a project through Wine and returns its exit code; the starter project of
  `vzpack new` makes an installer at once.

The registry is read from the prefix's user.reg and the shortcuts from their .lnk files, not
through Wine.

usage: installer_test.py --vzpack P --vzswf P --runtime EXE --wine-run SCRIPT --work DIR
"""
import argparse
import hashlib
import json
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys

import pefile

failures = []
checks = 0


def check(condition, what):
    global checks
    checks += 1
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}", flush=True)
    return condition


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, errors="replace", **kwargs)


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


# ---- what the prefix holds

def read_user_reg(prefix):
    """{key: {value name: value}} of the prefix's user.reg; strings unescaped, dwords as ints."""
    keys = {}
    current = None
    text = (prefix / "user.reg").read_text(encoding="utf-8", errors="replace")
    for line in text.splitlines():
        if line.startswith("["):
            name = line[1:line.rindex("]")].replace("\\\\", "\\")
            current = keys.setdefault(name, {})
        elif current is not None and line.startswith('"'):
            match = re.match(r'"((?:[^"\\]|\\.)*)"=(.*)$', line)
            if not match:
                continue
            name, value = match.group(1), match.group(2)
            if value.startswith("dword:"):
                current[name] = int(value[6:], 16)
            elif value.startswith('"'):
                current[name] = re.sub(r"\\(.)", r"\1", value[1:-1])
    return keys


def shortcut(path):
    """(target, working folder) of a .lnk file: its LinkInfo's local path and its string data."""
    data = path.read_bytes()
    flags = struct.unpack_from("<I", data, 0x14)[0]
    offset = 0x4C
    target = None
    if flags & 0x01:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    if flags & 0x02:
        size, _, _, _, local = struct.unpack_from("<5I", data, offset)
        target = data[offset + local:data.index(b"\0", offset + local)].decode("cp1252")
        offset += size
    strings = {}
    for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "folder"), (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, offset)[0]
            offset += 2
            if flags & 0x80:
                strings[name] = data[offset:offset + 2 * count].decode("utf-16-le").rstrip("\0")
                offset += 2 * count
            else:
                strings[name] = data[offset:offset + count].decode("cp1252").rstrip("\0")
                offset += count
    return target, strings.get("folder")


def files_under(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file()) if folder.exists() else []


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest() if path.exists() else None


# ---- the projects

def icon_file():
    size = 32
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    image = header + bytes([0x40, 0x80, 0xC0, 255]) * (size * size) + b"\0" * (4 * size)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image


def movie_script(code):
    return ("function PELKAS3EVENTCALLBACK <string></string>\n"
            "pelk >ei pelk.hasEI 000000\n"
            "pelk >ready pelk.flash9ready 000000\n"
            "pelk >arg pelk.Application.getCMDParams 000000 1\n"
            f"quit {code}\n")


def write_project(folder, vzswf, version, code, files, extra_installer="", top=""):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "script.txt").write_text(movie_script(code))
    subprocess.run([vzswf, "-o", str(folder / "main.swf"), "--version", "9", "--size", "200x150",
                    "--script", str(folder / "script.txt")], check=True, capture_output=True)
    (folder / "app.ico").write_bytes(icon_file())
    for name, content in files.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_text(content)
    listed = ", ".join(json.dumps(name) for name in files)
    (folder / "project.toml").write_text(
        top +
        'title = "Night Sky & $Co\'s"\n'
        'icon = "app.ico"\n'
        "[version-info]\n"
        f'file-version = "{version}"\n'
        'company = "Example Ltd"\n'
        "[installer]\n"
        'id = "example.night-sky"\n'
        "desktop-shortcut = true\n"
        f"files = [{listed}]\n"
        + extra_installer +
        "[[form]]\n"
        'movie = "main.swf"\n'
        'title = "night sky"\n'
        "width = 200\n"
        "height = 150\n", encoding="utf-8")


def main():
    parser = argparse.ArgumentParser()
    for option in ("vzpack", "vzswf", "runtime", "wine-run", "work"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    args.wine_run = os.path.abspath(args.wine_run)
    work = pathlib.Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    prefix = work / "prefix"
    # A home of its own: Wine links the prefix's desktop and document folders to the home's, and
    # the shortcuts would land on the real desktop. No menu entries for the Linux desktop either.
    home = work / "home"
    home.mkdir()
    env = dict(os.environ, HOME=str(home), WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=",
               WINEDEBUG="-all", XDG_DATA_HOME=str(home / "data"), XDG_CONFIG_HOME=str(home / "config"))
    wine = [args.wine_run, "--prefix", str(prefix), "--unmanaged-windows"]
    wine_loader = pathlib.Path(os.environ.get("VZ_WINE", "/usr/lib/wine/wine64"))
    wineserver = wine_loader.parent / "wineserver"

    def wine_run(command, **kwargs):
        try:
            return run(wine + command, env=dict(env, **kwargs.pop("extra_env", {})), timeout=180, **kwargs)
        except subprocess.TimeoutExpired:
            return subprocess.CompletedProcess(command, "timeout", "", "")

    def settle():
        # Everything of the prefix has ended (an uninstaller started without _?= copies itself and
        # works on after the first process returns), and the registry is on disk.
        run([str(wineserver), "-w"], env=dict(env, WINEPREFIX=str(prefix)), timeout=120)

    # ---- the installers
    v1 = work / "v1"
    v2 = work / "v2"
    saver = work / "saver"
    write_project(v1, args.vzswf, "1.0.0", 7, {"readme.txt": "version 1", "data/levels/one.dat": "level one"})
    write_project(v2, args.vzswf, "1.1.0", 8, {"readme.txt": "version 2", "data/two.dat": "level two"})
    write_project(saver, args.vzswf, "3.0", 0, {}, "set-as-screensaver = true\nstart-menu = false\n",
                  'run-mode = "screensaver"\n')
    (saver / "project.toml").write_text(
        (saver / "project.toml").read_text().replace("Night Sky & $Co's", "Star Field")
        .replace("example.night-sky", "example.star-field").replace("desktop-shortcut = true", "desktop-shortcut = false"))

    key, cert = work / "key.pem", work / "cert.pem"
    result = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
                  "-days", "2", "-subj", "/CN=VerudevIZ installer test", "-addext", "extendedKeyUsage=codeSigning"])
    check(result.returncode == 0, f"openssl makes a certificate: {result.stderr}")

    setups = {}
    # The keys named as a user names them, from the folder vzpack runs in.
    for label, folder, signing in (("v1", v1, []), ("v2", v2, ["--sign-cert", "cert.pem", "--sign-key", "key.pem"]),
                                   ("saver", saver, [])):
        setup = work / f"{label}-setup.exe"
        result = run([os.path.abspath(args.vzpack), "installer", str(folder / "project.toml"), "-o", str(setup),
                      "--runtime", os.path.abspath(args.runtime)] + signing, cwd=str(work))
        check(result.returncode == 0 and setup.exists(), f"vzpack installer ({label}): {result.stdout}{result.stderr}")
        setups[label] = setup
    if failures:
        return finish()

    # The installer is a 32-bit program asking for no elevation, with the product's version.
    pe = pefile.PE(str(setups["v1"]))
    check(pe.FILE_HEADER.Machine == 0x14C, "the installer is a 32-bit program")
    strings = {}
    for info in pe.FileInfo:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    check(strings.get("ProductName") == "Night Sky & $Co's" and strings.get("ProductVersion") == "1.0.0",
          f"the installer's version information: {strings}")
    manifest = b""
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == 24:
            data = entry.directory.entries[0].directory.entries[0].data.struct
            manifest = pe.get_data(data.OffsetToData, data.Size)
    check(b'level="asInvoker"' in manifest, "the installer asks for no elevation")
    verify = run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(setups["v2"])])
    check(verify.returncode == 0, f"the signed installer verifies: {verify.stdout[-300:]}")
    check(run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(setups["v1"])]).returncode != 0,
          "the installer made without keys is not signed")

    # ---- a fresh prefix: made by the first program run in it
    result = wine_run(["cmd", "/c", "echo %USERNAME%"])
    user = result.stdout.strip() if isinstance(result.returncode, int) else ""
    check(bool(user), f"the fresh prefix runs programs: {result.stderr[-300:]}")
    settle()
    profile = prefix / "drive_c" / "users" / user
    local = profile / "AppData" / "Local" / "Programs"
    installed = local / "Night Sky & $Co's"
    start_menu = profile / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs"
    desktop = profile / "Desktop"
    entry_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\example.night-sky"
    install_windows = f"C:\\users\\{user}\\AppData\\Local\\Programs\\Night Sky & $Co's"
    program_windows = install_windows + "\\Night Sky & $Co's.exe"

    # ---- version 1, silently
    result = wine_run([str(setups["v1"]), "/S"])
    settle()
    hint = " (the installer is a 32-bit program: is wine32 installed?)"
    check(result.returncode == 0, f"the silent install ends with 0 (got {result.returncode})")
    check(files_under(installed) == ["Night Sky & $Co's.exe", "data/levels/one.dat", "readme.txt", "uninstall.exe"],
          f"the install folder holds the application, its files and the uninstaller: {files_under(installed)}{hint}")
    check((installed / "readme.txt").read_text() == "version 1" if installed.exists() else False,
          "the extra file is the project's")
    check(digest(installed / "Night Sky & $Co's.exe") is not None, "the application is installed")
    for label, link in (("Start-menu", start_menu / "Night Sky & $Co's.lnk"), ("desktop", desktop / "Night Sky & $Co's.lnk")):
        if check(link.exists(), f"the {label} shortcut is at {link}"):
            target, folder = shortcut(link)
            check(target == program_windows and folder == install_windows,
                  f"the {label} shortcut starts the application in its folder: {target!r}, {folder!r}")
    entry = read_user_reg(prefix).get(entry_key, {})
    expected = {
        "DisplayName": "Night Sky & $Co's",
        "DisplayVersion": "1.0.0",
        "Publisher": "Example Ltd",
        "DisplayIcon": program_windows + ",0",
        "InstallLocation": install_windows,
        "UninstallString": f'"{install_windows}\\uninstall.exe"',
        "QuietUninstallString": f'"{install_windows}\\uninstall.exe" /S',
        "NoModify": 1,
        "NoRepair": 1,
    }
    for name, value in expected.items():
        check(entry.get(name) == value, f"the uninstall entry's {name}: {entry.get(name)!r}, expected {value!r}")
    size = sum(p.stat().st_size for p in installed.rglob("*") if p.is_file() and p.name != "uninstall.exe")
    check(isinstance(entry.get("EstimatedSize"), int) and size // 1024 <= entry["EstimatedSize"] <= size // 1024 + 64,
          f"the entry's EstimatedSize ({entry.get('EstimatedSize')} KiB) is the installed size ({size} bytes)")

    # The installed application runs from its folder and ends with its movie's exit code.
    transcript = work / "v1.jsonl"
    result = wine_run([program_windows, "first argument"], cwd=str(installed),
                      extra_env={"VZ_PLAYER_TRANSCRIPT": windows_path(transcript)})
    check(result.returncode == 7, f"the installed application ends with its exit code 7 (got {result.returncode})")
    events = [json.loads(line) for line in transcript.read_text().splitlines()] if transcript.exists() else []
    check(any("getCMDParams" in e.get("request", "") and "first argument" in e.get("answer", "") for e in events),
          "the installed application gets its arguments")
    settle()

    # ---- version 2 over version 1
    result = wine_run([str(setups["v2"]), "/S"])
    settle()
    check(result.returncode == 0, f"the newer version installs over the older (got {result.returncode})")
    check(files_under(installed) == ["Night Sky & $Co's.exe", "data/two.dat", "readme.txt", "uninstall.exe"],
          f"the older version's own files are gone, the newer's are there: {files_under(installed)}")
    check((installed / "readme.txt").read_text() == "version 2" if installed.exists() else False,
          "the extra file is the newer version's")
    check(read_user_reg(prefix).get(entry_key, {}).get("DisplayVersion") == "1.1.0", "the entry says version 1.1.0")
    check(len([p for p in start_menu.glob("*.lnk")]) == 1, f"one Start-menu shortcut: {list(start_menu.glob('*.lnk'))}")
    for name in ("Night Sky & $Co's.exe", "uninstall.exe"):
        verify = run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(installed / name)])
        check(verify.returncode == 0, f"the installed {name} is signed: {verify.stdout[-300:]}")
    result = wine_run([program_windows], cwd=str(installed))
    check(result.returncode == 8, f"the newer application ends with its exit code 8 (got {result.returncode})")
    settle()

    # ---- the older installer over the newer version: refused, nothing changed
    before = {name: digest(installed / name) for name in files_under(installed)}
    result = wine_run([str(setups["v1"]), "/S"])
    settle()
    check(result.returncode == 2, f"the older installer refuses (exit code 2, got {result.returncode})")
    check({name: digest(installed / name) for name in files_under(installed)} == before,
          "the refused older installer changed no file")
    check(read_user_reg(prefix).get(entry_key, {}).get("DisplayVersion") == "1.1.0", "the entry still says 1.1.0")

    # ---- uninstall with a file of the user's in the folder: the entry's quiet command
    (installed / "notes.txt").write_text("mine")
    quiet = read_user_reg(prefix).get(entry_key, {}).get("QuietUninstallString", "")
    match = re.match(r'"([^"]+)" (/S)$', quiet)
    if check(match is not None, f"the quiet uninstall command: {quiet!r}"):
        result = wine_run([match.group(1), match.group(2)])
        settle()
        check(result.returncode == 0, f"the silent uninstall ends with 0 (got {result.returncode})")
    check(files_under(installed) == ["notes.txt"], f"the uninstaller leaves only the user's file: {files_under(installed)}")
    check(not (start_menu / "Night Sky & $Co's.lnk").exists() and not (desktop / "Night Sky & $Co's.lnk").exists(),
          "the shortcuts are gone")
    check(entry_key not in read_user_reg(prefix), "the uninstall entry is gone")

    # ---- a clean install and uninstall leave nothing at all
    shutil.rmtree(installed, ignore_errors=True)
    result = wine_run([str(setups["v2"]), "/S"])
    settle()
    check(result.returncode == 0 and (installed / "uninstall.exe").exists(), "version 1.1.0 installs afresh")
    result = wine_run([install_windows + "\\uninstall.exe", "/S"])
    settle()
    check(result.returncode == 0, f"the second silent uninstall ends with 0 (got {result.returncode})")
    check(not installed.exists(), f"no install folder is left: {files_under(installed)}")
    check(not list(start_menu.glob("Night Sky*")) and not list(desktop.glob("Night Sky*")), "no shortcut is left")
    check(not [k for k in read_user_reg(prefix) if "example.night-sky" in k], "no uninstall key is left")

    # ---- the screen saver: set, then the previous one back
    result = wine_run(["reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "SCRNSAVE.EXE", "/d",
                       "C:\\windows\\system32\\old.scr", "/f"])
    settle()
    before = read_user_reg(prefix).get("Control Panel\\Desktop", {})
    result = wine_run([str(setups["saver"]), "/S"])
    settle()
    saver_folder = local / "Star Field"
    check(result.returncode == 0 and files_under(saver_folder) == ["Star Field.scr", "uninstall.exe"],
          f"the screen saver installs its .scr: {files_under(saver_folder)}")
    desktop_values = read_user_reg(prefix).get("Control Panel\\Desktop", {})
    scr = desktop_values.get("SCRNSAVE.EXE", "")
    check(scr.upper().endswith(".SCR") and scr != "C:\\windows\\system32\\old.scr" and "STAR" in scr.upper(),
          f"the screen saver is set as the user's: {scr!r}")
    check(desktop_values.get("ScreenSaveActive") == "1", "the screen saver is switched on")
    check(not (start_menu / "Star Field.lnk").exists(), "start-menu = false makes no shortcut")
    result = wine_run([f"C:\\users\\{user}\\AppData\\Local\\Programs\\Star Field\\uninstall.exe", "/S"])
    settle()
    after = read_user_reg(prefix).get("Control Panel\\Desktop", {})
    check(after.get("SCRNSAVE.EXE") == "C:\\windows\\system32\\old.scr" and
          after.get("ScreenSaveActive") == before.get("ScreenSaveActive"),
          f"the uninstaller puts the previous screen saver back: {after.get('SCRNSAVE.EXE')!r}, "
          f"{after.get('ScreenSaveActive')!r} (before: {before.get('ScreenSaveActive')!r})")
    check(not saver_folder.exists(), "the screen saver's folder is gone")

    # ---- vzpack run, through Wine
    transcript = work / "run.jsonl"
    result = run([args.vzpack, "run", str(v1 / "project.toml"), "--runtime", args.runtime, "--", "from run"],
                 env=dict(env, VZ_WINE=str(wine_loader), WINEPREFIX=str(prefix),
                          VZ_PLAYER_TRANSCRIPT=windows_path(transcript)), timeout=180)
    check(result.returncode == 7, f"vzpack run returns the application's exit code 7 (got {result.returncode}): "
                                  f"{result.stderr[-300:]}")
    events = [json.loads(line) for line in transcript.read_text().splitlines()] if transcript.exists() else []
    check(any("from run" in e.get("answer", "") for e in events), "vzpack run passes the arguments after --")
    settle()

    # ---- the starter project makes an installer at once
    starter = work / "starter" / "Hello World"
    result = run([args.vzpack, "new", str(starter)])
    check(result.returncode == 0, f"vzpack new: {result.stderr}")
    result = run([args.vzpack, "installer", str(starter / "project.toml"), "-o", str(work / "starter-setup.exe"),
                  "--runtime", args.runtime])
    check(result.returncode == 0 and (work / "starter-setup.exe").exists(),
          f"the starter project's installer: {result.stdout}{result.stderr}")
    if not failures:
        # A prefix takes over a gigabyte; a failed run keeps its own for a look (the next run
        # starts afresh either way).
        run([str(wineserver), "-k"], env=dict(env, WINEPREFIX=str(prefix)), timeout=60)
        shutil.rmtree(prefix, ignore_errors=True)
    return finish()


def finish():
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
