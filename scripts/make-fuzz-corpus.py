#!/usr/bin/env python3
"""Writes small seed inputs for every fuzz target into fuzz/corpus/<target>/.

Documents, pictures, packed streams and thumbnail caches come from the
program's own writers (brevano-tool); texts are the forms the shop and the
file manager send. Usage: scripts/make-fuzz-corpus.py [BUILD_DIR]
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
TOOL = os.path.join(BUILD, "tools", "brevano-tool")
OUT = os.path.join(ROOT, "fuzz", "corpus")
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen")


def tool(*args):
    subprocess.run([TOOL, *args], check=True, env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def put(target, name, data):
    folder = os.path.join(OUT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def bmp24(w, h):
    row = (w * 3 + 3) & ~3
    rows = b"".join(b"".join(bytes((x * 40 % 256, y * 60 % 256, 128)) for x in range(w)).ljust(row, b"\0")
                    for y in range(h))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


def gif(w, h):
    # Two colours, every pixel index 0; 8-bit code size so each code is one
    # 9-bit unit after a clear code.
    codes = [256] + [0] * (w * h) + [257]
    bits, n, out = 0, 0, bytearray()
    for c in codes:
        bits |= c << n
        n += 9
        while n >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            n -= 8
    if n:
        out.append(bits & 0xFF)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    table = bytes((255, 0, 0)) + bytes((0, 0, 255)) + b"\0" * (3 * 254)
    return (b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + table +
            struct.pack("<BHHHHB", 0x2C, 0, 0, w, h, 0) + bytes([8]) + blocks + b"\0;")


def tiff(w, h):
    data = bytes((200, 100, 50)) * (w * h)
    entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, 1, 8), (277, 3, 1, 3), (278, 3, 1, h), (279, 4, 1, len(data))]
    ifd = struct.pack("<H", len(entries)) + b"".join(struct.pack("<HHII", *e) for e in entries) + b"\0\0\0\0"
    return b"II*\0" + struct.pack("<I", 8 + len(data)) + data + ifd


def psd(w, h):
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, h, w, 8, 3)
    return header + struct.pack(">III", 0, 0, 0) + struct.pack(">H", 0) + bytes(range(w * h)) * 3


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def forged_png(w, h, colour_type=2):
    """A valid PNG header declaring w x h over a few bytes of image data."""
    ihdr = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(bytes(16))) +
            png_chunk(b"IEND", b""))


def forged_jpeg(jpeg, w, h):
    """The JPEG with its baseline frame header declaring w x h."""
    at = jpeg.find(b"\xFF\xC0") + 5
    return jpeg[:at] + struct.pack(">HH", h, w) + jpeg[at + 4:]


def forged_gif(w, h):
    return (b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80, 0, 0) + b"\0\0\0\xFF\xFF\xFF" +
            struct.pack("<BHHHHB", 0x2C, 0, 0, w, h, 0) + b"\x02\x01\x44\x00;")


def meta_tag_trailer():
    """A text stamp record of two blocks, then the trailer's marker."""
    def block(x, y, font, size, color, style, lines):
        name = font.encode("ascii")
        text = b"".join(bytes([len(t)]) + t.encode("ascii").ljust(160, b"\0") for t in lines)
        text = text.ljust(30 * 161, b"\0")
        return (struct.pack("<ii4i", x, y, 0, 0, 0, 0) + bytes([len(name)]) + name.ljust(60, b"\0") +
                struct.pack("<iIB", size, color, style) + text)
    blocks = block(100, 800, "Arial", 40, 0x0000FF, 1, ["2026.12.16", "Brevano"]) + block(500, 100, "Tahoma", 30, 0, 2, ["x"])
    blocks = blocks.ljust(4 * 4924, b"\0")
    return struct.pack("<i", 2) + blocks + b"QfdMetaTagText"


def main():
    if not os.access(TOOL, os.X_OK):
        sys.exit(f"no brevano-tool at {TOOL}: build first")
    shutil.rmtree(OUT, ignore_errors=True)
    work = tempfile.mkdtemp()
    p = lambda name: os.path.join(work, name)

    # Pictures of every kind the readers take.
    tool("text", p("text.png"), "Brevano 가나다", "Arial", "40")
    tool("encode", p("text.png"), p("photo.jpg"), "--quality", "80")
    tool("resample", p("text.png"), p("small.png"), "24", "16", "1")
    tool("encode", p("small.png"), p("small.jpg"), "--quality", "60")
    tool("jpegturn", p("small.jpg"), p("turned.jpg"), "1")
    pictures = {
        "photo.jpg": read(p("photo.jpg")), "small.jpg": read(p("small.jpg")), "turned.jpg": read(p("turned.jpg")),
        "small.png": read(p("small.png")), "small.bmp": bmp24(5, 3), "small.gif": gif(4, 3),
        "small.tif": tiff(3, 2), "small.psd": psd(3, 2),
    }
    for target in ("picture_load_fuzz", "picture_size_fuzz", "picture_store_fuzz", "meta_tag_fuzz"):
        for name, data in pictures.items():
            put(target, name, data)
    for name in ("photo.jpg", "small.jpg", "turned.jpg"):
        put("jpeg_markers_fuzz", name, pictures[name])
        for control in (0, 0x13, 0x26):
            put("jpeg_decode_fuzz", f"{control:02x}_{name}", bytes([control]) + pictures[name])
    put("meta_tag_fuzz", "stamped.jpg", pictures["small.jpg"] + meta_tag_trailer())
    put("png_chunks_fuzz", "small.png", pictures["small.png"])
    put("png_chunks_fuzz", "text.png", read(p("text.png")))
    put("psd_fuzz", "small.psd", pictures["small.psd"])
    put("raw_picture_fuzz", "header", b"DR" + struct.pack("<ii", 2, 2) + bytes(16))
    # Headers declaring far more pixels than their few bytes can hold.
    forged = {
        "forged-24000.png": forged_png(24000, 24000), "forged-16000-grey.png": forged_png(16000, 16000, 0),
        "forged-24000.jpg": forged_jpeg(pictures["small.jpg"], 24000, 24000),
        "forged-11000.jpg": forged_jpeg(pictures["small.jpg"], 11000, 11000),
        "forged-30000x8000.gif": forged_gif(30000, 8000),
    }
    # HEIF files of a few hundred bytes (the reader tests' forged grid and
    # HEVC items), kept in fuzz/heif-seeds since no writer of ours makes them.
    heif = os.path.join(ROOT, "fuzz", "heif-seeds")
    for name in sorted(os.listdir(heif)):
        forged[name + ".heic"] = read(os.path.join(heif, name))
    for name, data in forged.items():
        put("picture_load_fuzz", name, b"\0" + data)
        put("picture_size_fuzz", name, data)
        if name.endswith(".png"):
            put("png_chunks_fuzz", name, data)
        if name.endswith(".jpg"):
            put("jpeg_decode_fuzz", "00_" + name, b"\0" + data)

    # Documents.
    tool("qfd", "make-sample", p("sample.qfd"))
    sample = read(p("sample.qfd"))
    put("qfd_preview_fuzz", "sample.qfd", sample)
    # Every page unpacks to its full record: the loader gets a one-page
    # document, with a small preview (the preview reader has its own target).
    tool("qfd", "make-sample", p("one.qfd"), "--pages", "1", "--preview", "30x15")
    put("qfd_load_fuzz", "one-page.qfd", read(p("one.qfd")))
    for version in range(4):
        put("qfd_old_load_fuzz", f"v{version}", bytes([version]) + sample[4:65536])
    with open(p("plain.txt"), "wb") as f:
        f.write(b"page text " * 200 + bytes(range(256)) * 4)
    for codec, target in (("lzh", "lzh_decode_fuzz"), ("rle", "rle_decode_fuzz")):
        tool(codec, "pack", p("plain.txt"), p(codec + ".bin"))
        packed = read(p(codec + ".bin"))
        put(target, "text", packed if codec == "lzh" else b"\x00\x01" + packed)

    # The thumbnail cache of a folder with one photo.
    os.makedirs(p("folder"))
    shutil.copy(p("photo.jpg"), p("folder/photo.jpg"))
    tool("thumbs", p("folder"), p("thumbs"), "--cache")
    for name in os.listdir(p("folder")):
        if name.endswith(".qfc"):
            put("thumb_cache_fuzz", "one_photo.qfc", read(p("folder/" + name)))

    # Template texts.
    for name in ("OBJ", "DOC"):
        put("template_text_fuzz", name, read(os.path.join(ROOT, "resources/editor/TEMPLATES", name)))
    put("template_values_fuzz", "row", "Photobook::A4::10::20::3::Cover::1,2,3")
    put("curve_text_fuzz", "curve", "0,0 64,60 128,128 192,200 255,255")

    # Names, addresses and texts the shop and the file manager send.
    texts = {
        "order_name_fuzz": ["photo04x06___iglo_sn_bybcffffffbw003fid300x05000y05000c00m00y00d00cnt0002-img.jpg",
                            "0007_IMG.jpg", "IMG.JPG"],
        "page_command_fuzz": ["http://s/PCApp/CmdType=Login&id=a&pw=b&NextURL=Y",
                              "http://s/PCApp/CmdType=Download&Option=a::b::1::2::3&FileName=http://s/d.qfd?x=1",
                              "http://s/PCApp/CmdType=FileSave&Option=o&NextURL=http://s/?a=1",
                              "http://s/PCApp/CmdType=FileUpload&Option=a&NextURL=", "http://s/PCApp/CmdType=PopupClose"],
        "resource_list_fuzz": ["line::clip\\line.txt\r\nFrame::/sub\\frame.txt\r\nBackGround::bg.txt\r\n",
                               "Shape::a::b\nNothing::x.txt\n"],
        "server_config_fuzz": ["URL_Home::http://127.0.0.1:8080/\r\nURL_Order::http://127.0.0.1:8080/order\r\n",
                               "http://127.0.0.1/PCApp/CmdType=Login&id=a&pw=b", "Brevano_1234.exe"],
        "http_text_fuzz": ["HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "http://user@host:8080/a/b?c=d#e",
                           "proxy.example:3128;*.local"],
        "upload_answer_fuzz": ["\x07ResultCode:1\r\nResultMessage:stored\r\n", "\x00ResultCode:0\r\n"],
        "shop_upload_fuzz": ["--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"d.qfd\"\r\n\r\nQFD\r\n--b--\r\n"],
        "text_routines_fuzz": ["12, -3.5, 0x1F, a::b::c, http://s/a/b/c.jpg?x=1"],
        "uri_list_fuzz": ["file:///home/u/a.jpg\r\nfile://localhost/tmp/b%20c.png\r\n# comment\r\n"],
        "file_uris_fuzz": ["copy\nfile:///home/u/a.jpg\nfile:///home/u/b.png", "file:///tmp/x.jpg\r\n\0cut"],
    }
    for target, items in texts.items():
        for i, text in enumerate(items):
            put(target, f"seed{i}", text)
    put("picture_store_fuzz", "deflated", zlib.compress(pictures["small.bmp"]))
    shutil.rmtree(work)
    print(f"seeds written to {OUT}")


if __name__ == "__main__":
    main()
