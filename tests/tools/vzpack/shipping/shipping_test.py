#!/usr/bin/python3
"""Shipping a packed application, end to end, checked by tools that are not ours.

Packs a scripted project with an icon and version information onto the shipped runtime (and onto
the development runtime, whose debug sections follow the resources), then:
- reads the result back with pefile and icoutils' wrestool: the icon group and every image are
  those of the .ico, the version strings and numbers are those of the project, the other
  resources and the sections after the resources are unchanged, the PE checksum is right;
- signs it with osslsigncode and a throwaway self-signed certificate made here with openssl;
  `osslsigncode verify` accepts it, and refuses it once a byte of the container changes;
- runs the unsigned, the signed and the development-runtime applications under Wine: the same
  player transcript and exit code from each;
- registers the runtime's form window class over each packed file (class_icon_probe.exe under
  Wine): the class's icons are the project's 32 and 16 pixel images;
- reads the application manifest of the runtimes and of packed files back with pefile: common
  controls 6, asInvoker, Windows 7 to 11, and the DPI awareness the project chose (unaware by
  default); a per-monitor aware application runs as the unaware one does;
- refuses a signed runtime and a packed file as runtimes.

usage: shipping_test.py --vzpack P --vzswf P --runtime EXE --dev-runtime EXE --probe EXE
                        --wine-run SCRIPT --prefix DIR --work DIR
"""
import argparse
import json
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

import pefile

failures = []
checks = 0


def check(condition, what):
    global checks
    checks += 1
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}", flush=True)


# ---- the icon: four images, each one colour, so a reader can tell them apart

def dib(size, bits, rgb):
    if bits == 32:
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
        pixels = bytes([rgb[2], rgb[1], rgb[0], 255]) * (size * size)
        palette = b""
    else:  # 8 bits: palette entry 1 is the colour, every pixel uses it
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 8, 0, 0, 0, 0, 256, 0)
        palette = b"\0\0\0\0" + bytes([rgb[2], rgb[1], rgb[0], 0]) + b"\0\0\0\0" * 254
        pixels = b"\x01" * (((size * 8 + 31) // 32) * 4 * size)
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    return header + palette + pixels + mask


def png(size, rgb):
    raw = b"".join(b"\0" + bytes([rgb[0], rgb[1], rgb[2], 255]) * size for _ in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


RED, GREEN, MAGENTA, BLUE = (255, 0, 0), (0, 255, 0), (255, 0, 255), (0, 0, 255)
# (directory width/height byte, colour count, planes, bit count, data)
IMAGES = [
    (16, 0, 1, 32, dib(16, 32, RED)),
    (32, 0, 1, 32, dib(32, 32, GREEN)),
    (48, 0, 1, 8, dib(48, 8, MAGENTA)),
    (0, 0, 1, 32, png(256, BLUE)),
]


def ico_bytes(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, colors, planes, bits, data in images:
        out += struct.pack("<BBBBHHII", size, size, colors, 0, planes, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(image[4] for image in images)


def ico_entries(data):
    """(width, height, colours, planes, bits, image bytes) of each image of an .ico file."""
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    assert kind == 1, "not an icon file"
    entries = []
    for i in range(count):
        w, h, colors, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append((w, h, colors, planes, bits, data[offset:offset + size]))
    return entries


# ---- reading packed files back with pefile

def resources(pe):
    """{(type, name, language): bytes}, types and names as ids or strings."""
    found = {}
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        type_key = t.id if t.id is not None else str(t.name)
        for n in t.directory.entries:
            name_key = n.id if n.id is not None else str(n.name)
            for lang in n.directory.entries:
                entry = lang.data.struct
                found[(type_key, name_key, lang.id)] = pe.get_data(entry.OffsetToData, entry.Size)
    return found


def version_strings(pe):
    strings = {}
    for info in pe.FileInfo:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode("utf-8"): v.decode("utf-8") for k, v in table.entries.items()})
    return strings


def sections_after_resources(pe):
    rsrc = pe.OPTIONAL_HEADER.DATA_DIRECTORY[2].VirtualAddress
    return [(s.Name.rstrip(b"\0"), s.get_data()) for s in pe.sections if s.VirtualAddress > rsrc]


def check_packed(path, runtime_path, expected_strings, expected_numbers):
    name = path.name
    pe = pefile.PE(str(path))
    runtime = pefile.PE(str(runtime_path))
    check(pe.OPTIONAL_HEADER.CheckSum != 0 and pe.verify_checksum(), f"{name}: PE checksum is right")
    # IMAGE_FILE_LARGE_ADDRESS_AWARE: the 32-bit runtime may use 4 GB of address space.
    for image, label in ((runtime, "the runtime"), (pe, "the packed file")):
        check(image.FILE_HEADER.Characteristics & 0x20, f"{name}: {label} is large-address-aware")
    packed = resources(pe)
    original = resources(runtime)
    groups = {k: v for k, v in packed.items() if k[0] == 14}
    check(list(groups) == [(14, 107, 0x409)], f"{name}: one icon group, 107, US English: {list(groups)}")
    group = groups.get((14, 107, 0x409), b"\0\0\1\0\0\0")
    _, _, count = struct.unpack_from("<HHH", group, 0)
    check(count == len(IMAGES), f"{name}: the group lists {count} images")
    for i in range(min(count, len(IMAGES))):
        w, h, colors, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        want = IMAGES[i]
        check((w, h, colors, planes, bits, size) == (want[0], want[0], want[1], want[2], want[3], len(want[4])),
              f"{name}: group entry {i + 1} is the .ico's: {(w, h, colors, planes, bits, size)}")
        check(packed.get((3, icon_id, 0x409)) == want[4], f"{name}: image {i + 1} (RT_ICON {icon_id}) is the .ico's")
    icon_ids = {k[1] for k in packed if k[0] == 3}
    check(len(icon_ids) == len(IMAGES), f"{name}: only the new images are left: {sorted(icon_ids)}")
    for key, data in original.items():
        if key[0] not in (3, 14, 16):
            check(packed.get(key) == data, f"{name}: resource {key} is unchanged")
    check(version_strings(pe) == expected_strings, f"{name}: version strings {version_strings(pe)}")
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS)
    check(numbers == expected_numbers, f"{name}: version numbers {[hex(n) for n in numbers]}")
    check(fixed.FileType == 1, f"{name}: file type application")
    check(sections_after_resources(pe) == sections_after_resources(runtime),
          f"{name}: the sections after the resources moved intact")


# ---- the application manifest

SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}
DPI_CHOICES = {"unaware": ("false", "unaware"), "system": ("true", "system"),
               "per-monitor": ("true/pm", "PerMonitorV2, PerMonitor")}


def check_manifest(path, dpi):
    """The manifest (type 24, id 1) as Windows reads it: visual styles, no elevation, the supported
    Windows versions and the DPI awareness `dpi`."""
    name = path.name
    found = resources(pefile.PE(str(path)))
    manifests = {k: v for k, v in found.items() if k[0] == 24}
    if not check(list(manifests) == [(24, 1, 0x409)], f"{name}: one manifest, id 1: {list(manifests)}"):
        return
    root = ElementTree.fromstring(manifests[(24, 1, 0x409)])
    ns = {"a1": "urn:schemas-microsoft-com:asm.v1", "a3": "urn:schemas-microsoft-com:asm.v3",
          "c": "urn:schemas-microsoft-com:compatibility.v1",
          "w5": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
          "w16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
    check(root.tag == "{urn:schemas-microsoft-com:asm.v1}assembly" and root.get("manifestVersion") == "1.0",
          f"{name}: an assembly manifest")
    controls = root.find("a1:dependency/a1:dependentAssembly/a1:assemblyIdentity", ns)
    check(controls is not None and controls.get("name") == "Microsoft.Windows.Common-Controls" and
          controls.get("version") == "6.0.0.0" and controls.get("publicKeyToken") == "6595b64144ccf1df" and
          controls.get("type") == "win32", f"{name}: common controls 6 (visual styles)")
    level = root.find("a3:trustInfo/a3:security/a3:requestedPrivileges/a3:requestedExecutionLevel", ns)
    check(level is not None and level.get("level") == "asInvoker" and level.get("uiAccess") == "false",
          f"{name}: runs as the invoking user, no elevation")
    systems = {e.get("Id") for e in root.findall("c:compatibility/c:application/c:supportedOS", ns)}
    check(systems == SUPPORTED_OS, f"{name}: supported Windows 7 to 11: {systems}")
    aware = root.find("a3:application/a3:windowsSettings/w5:dpiAware", ns)
    awareness = root.find("a3:application/a3:windowsSettings/w16:dpiAwareness", ns)
    got = (aware.text if aware is not None else None, awareness.text if awareness is not None else None)
    check(got == DPI_CHOICES[dpi], f"{name}: DPI awareness {dpi}: {got}")


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, errors="replace", **kwargs)


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def main():
    parser = argparse.ArgumentParser()
    for option in ("vzpack", "vzswf", "runtime", "dev-runtime", "probe", "wine-run", "prefix", "work"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    work = pathlib.Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    project = work / "project"
    project.mkdir(parents=True)
    wine = [args.wine_run, "--prefix", args.prefix]

    (project / "app.ico").write_bytes(ico_bytes(IMAGES))
    (project / "script.txt").write_text(
        "function PELKAS3EVENTCALLBACK <string></string>\n"
        "pelk >ei pelk.hasEI 000000\n"
        "pelk >ready pelk.flash9ready 000000\n"
        "pelk >greeting pelk.Application.getGlobalVar 000000 greeting\n"
        "quit 5\n")
    subprocess.run([args.vzswf, "-o", str(project / "main.swf"), "--version", "9", "--size", "200x150",
                    "--script", str(project / "script.txt")], check=True, capture_output=True)
    (project / "project.toml").write_text(
        'title = "Shipping test"\n'
        'icon = "app.ico"\n'
        "[version-info]\n"
        'file-version = "2.5.1.7"\n'
        'product-version = "2.5"\n'
        'product-name = "Shipping Test Product"\n'
        'company = "Example Ltd"\n'
        'copyright = "\u00a9 2026 Example Ltd"\n'
        "[global-variables]\n"
        'greeting = "hello"\n'
        "[[form]]\n"
        'movie = "main.swf"\n'
        'title = "shipping"\n'
        "width = 200\n"
        "height = 150\n", encoding="utf-8")
    expected_strings = {
        "CompanyName": "Example Ltd", "FileDescription": "Shipping Test Product", "FileVersion": "2.5.1.7",
        "InternalName": "ShipTest", "LegalCopyright": "\u00a9 2026 Example Ltd", "OriginalFilename": "ShipTest.exe",
        "ProductName": "Shipping Test Product", "ProductVersion": "2.5",
    }
    expected_numbers = (0x00020005, 0x00010007, 0x00020005, 0)

    # Pack onto the shipped and the development runtime; each file is ShipTest.exe in a folder of
    # its own, so the runs' transcripts (which name the file) compare as they are.
    packed = {}
    for label, runtime in (("unsigned", args.runtime), ("dev", args.dev_runtime)):
        out = work / label / "ShipTest.exe"
        out.parent.mkdir()
        result = run([args.vzpack, "build", str(project / "project.toml"), "-o", str(out), "--runtime", runtime])
        check(result.returncode == 0, f"pack onto the {label} runtime: {result.stderr.strip()}")
        packed[label] = out
        if result.returncode == 0:
            check_packed(out, pathlib.Path(runtime), expected_strings, expected_numbers)

    # The runtimes' own manifests, and the project's DPI choice written into the packed file's.
    check_manifest(pathlib.Path(args.runtime), "unaware")
    check_manifest(pathlib.Path(args.dev_runtime), "unaware")
    check_manifest(packed["unsigned"], "unaware")
    toml = (project / "project.toml").read_text(encoding="utf-8")
    for dpi in ("system", "per-monitor"):
        (project / f"{dpi}.toml").write_text(f'dpi-awareness = "{dpi}"\n' + toml, encoding="utf-8")
        out = work / dpi / "ShipTest.exe"
        out.parent.mkdir()
        result = run([args.vzpack, "build", str(project / f"{dpi}.toml"), "-o", str(out), "--runtime", args.runtime])
        if check(result.returncode == 0, f"pack with dpi-awareness {dpi}: {result.stderr.strip()}"):
            check_manifest(out, dpi)
            packed[dpi] = out

    # icoutils rebuilds an .ico from the group and its images: the same images come out.
    extracted = work / "extracted.ico"
    result = run(["wrestool", "-x", "--type=14", "--name=107", "-o", str(extracted), str(packed["unsigned"])])
    check(result.returncode == 0 and extracted.exists(), f"wrestool extracts icon group 107: {result.stderr}")
    if extracted.exists():
        got = ico_entries(extracted.read_bytes())
        check(got == [(w, w, c, p, b, d) for w, c, p, b, d in IMAGES], "wrestool's .ico holds the project's images")

    # Sign with a throwaway certificate; verify; a changed container byte breaks the signature.
    key, cert = work / "key.pem", work / "cert.pem"
    result = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out",
                  str(cert), "-days", "2", "-subj", "/CN=VerudevIZ shipping test",
                  "-addext", "extendedKeyUsage=codeSigning"])
    check(result.returncode == 0, f"openssl makes a certificate: {result.stderr}")
    signed = work / "signed" / "ShipTest.exe"
    signed.parent.mkdir()
    result = run(["osslsigncode", "sign", "-certs", str(cert), "-key", str(key), "-h", "sha256",
                  "-n", "Shipping test", "-in", str(packed["unsigned"]), "-out", str(signed)])
    check(result.returncode == 0, f"osslsigncode signs the packed application: {result.stdout}{result.stderr}")
    verify = run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(signed)])
    check(verify.returncode == 0 and "Signature verification: ok" in verify.stdout,
          f"osslsigncode verify accepts it: {verify.stdout[-400:]}{verify.stderr[-400:]}")
    unsigned_verify = run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(packed["unsigned"])])
    check(unsigned_verify.returncode != 0, "osslsigncode verify refuses the unsigned file")
    tampered = work / "tampered.exe"
    data = bytearray(signed.read_bytes())
    data[packed["unsigned"].stat().st_size - 20] ^= 0x01  # a byte of the container, before the signature
    tampered.write_bytes(bytes(data))
    check(run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(tampered)]).returncode != 0,
          "a changed container byte breaks the signature")
    signed.chmod(0o755)
    check_packed(signed, pathlib.Path(args.runtime), expected_strings, expected_numbers)
    inspect = run([args.vzpack, "inspect", str(signed)])
    check(inspect.returncode == 0 and json.loads(inspect.stdout or "{}").get("title") == "Shipping test",
          f"vzpack inspect reads the signed file's container: {inspect.stderr}")

    # Run each under Wine from the same place (the player is told its folder): same transcript
    # (times aside), same exit code.
    transcripts = {}
    running = work / "run" / "ShipTest.exe"
    running.parent.mkdir()
    for label, exe in (("unsigned", packed["unsigned"]), ("signed", signed), ("dev", packed["dev"]),
                       ("per-monitor", packed.get("per-monitor", packed["unsigned"]))):
        shutil.copy2(exe, running)
        transcript = work / f"{label}.jsonl"
        env = dict(os.environ, VZ_PLAYER_TRANSCRIPT=windows_path(transcript))
        try:
            result = run(wine + [str(running)], cwd=running.parent, env=env, timeout=120)
            code = result.returncode
        except subprocess.TimeoutExpired:
            code = "timeout"
        check(code == 5, f"the {label} application ends with its script's exit code 5 (got {code})")
        lines = transcript.read_text(encoding="utf-8").splitlines() if transcript.exists() else []
        events = [json.loads(line) for line in lines]
        for event in events:
            event.pop("t", None)
        transcripts[label] = events
    check(any(e.get("ev") == "call" and "greeting" in e.get("request", "") and "hello" in e.get("answer", "")
              for e in transcripts["unsigned"]), "the unsigned application answers the movie's calls")
    check(transcripts["signed"] == transcripts["unsigned"], "the signed application's transcript is the unsigned one's")
    check(transcripts["dev"] == transcripts["unsigned"], "the development runtime's transcript is the shipped one's")
    check(transcripts["per-monitor"] == transcripts["unsigned"],
          "the per-monitor DPI-aware application's transcript is the unaware one's")

    # The runtime's window class takes the project's images: 32 pixels green, 16 pixels red.
    files = [packed["unsigned"], signed, packed["dev"], pathlib.Path(args.runtime)]
    result = run(wine + [args.probe] + [windows_path(f) for f in files], timeout=120)
    check(result.returncode == 0, f"class_icon_probe runs (exit {result.returncode}): {result.stderr[-400:]}")
    probes = [json.loads(line) for line in result.stdout.splitlines() if line.startswith("{")]
    check(len(probes) == len(files), f"class_icon_probe reports every file: {result.stdout}")
    if len(probes) == len(files):
        for report in probes[:3]:
            check(report["big"] == {"w": 32, "h": 32, "rgb": "00ff00"}, f"large class icon of {report}")
            check(report["small"] == {"w": 16, "h": 16, "rgb": "ff0000"}, f"small class icon of {report}")
        check(probes[3]["big"] not in (None, probes[0]["big"]), f"the runtime's own icon differs: {probes[3]}")

    # Runtimes that cannot be used.
    signed_runtime = work / "signed-runtime.exe"
    run(["osslsigncode", "sign", "-certs", str(cert), "-key", str(key), "-in", args.runtime,
         "-out", str(signed_runtime)])
    refusals = [(str(signed_runtime), "it is signed already"), (str(signed), "already holds a container marker")]
    for runtime, message in refusals:
        out = work / "refused.exe"
        result = run([args.vzpack, "build", str(project / "project.toml"), "-o", str(out), "--runtime", runtime])
        check(result.returncode == 2 and message in result.stderr and not out.exists(),
              f"packing onto {pathlib.Path(runtime).name} is refused ({message}): {result.stderr.strip()}")

    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
