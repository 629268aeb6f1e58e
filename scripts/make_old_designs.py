#!/usr/bin/env python3
"""Writes design files (.qfd) of the older versions 2.2, 2.4, 2.6 and 3.0.

Each design has one page with three objects: a picture object (one slot,
slot 0, holding a JPEG photo), a green filled shape and an empty frame.
The writer is independent of the C++ code: it builds the records byte by
byte, packs pages with its own LZHUF and run-length coders and can vary the
fields whose content an old Windows writer left to chance (run-time bitmap
handles, spare bytes, picture ids, block order, compression).

    make_old_designs.py OUTDIR [--photo a.jpg] [--frame b.jpg] [--only NAME]

Without --photo / --frame the two JPEG pictures are drawn with ImageMagick's
`convert`.  Every variant is listed in VARIANTS below; OUTDIR receives
NAME.qfd for each.  --selftest round-trips the two coders.

Choices of the base design (each variant changes one or a few of them):
- page 8 x 6 inch at 300 dpi, one page of kind "single", LZHUF pages,
  settings, thumbnail (32-bit BMP) and preview; header product type 5;
- object 0 the picture (tag "Img", slot 0 only, PiPMax 0, polygon = its
  placement closed with its first two points, window quad = placement,
  DimWH = the photo's pixel size, PrevScale 100), object 1 a green shape
  (slot 0 empty), object 2 a frame (slot 0 the frame picture, slot 1 an
  empty window);
- picture ids 1 (photo) and 2 (frame picture), blocks in id order, no masks,
  names "C:\Photos\photo.jpg" and "C:\Frames\frame.jpg";
- empty slots hold the record defaults (id -1, unit squares, identity
  curve, +29 = -1); unused object records are defaults too;
- run-time bitmap fields, spare bytes and byte-string tails are zero.
Variants: run-time handles (large, small, GDI-like), garbage in spares and
string tails, picture ids 0/1, 7/3 (blocks reversed), 40213/40212, 1/0,
picture count above/below the blocks, picture names without extension or a
web address, masks (white, black, a frame with a hole), the picture last,
no frame picture, no polygon, PiPMax as a count, negative PiPMax, object
count 50, zero-filled slots (ids 0), -1 only in an empty slot 0, DimWH
(1,1)/(0,0)/inches, PrevScale 0.25/0, page kind 0, page dpi 0/72, slot and
object selection, layer 0, locks, zero text block, effects (zero, auto,
grey, flip, sharpen 7, +29 = 0/1), window quad zero/unit square/never set, units
mm/cm/pixels, visibility 0, product types 0/8/66, 24-bit thumbnails, page
index from 1, three pages (also covers), and for v3.0 run-length and raw
pages.
"""

import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile

# ---------------------------------------------------------------- helpers


def i32(v):
    return struct.pack('<i', v)


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def f32(v):
    return struct.pack('<f', v)


def sstr(n, text, fill=b'\0'):
    """Length-prefixed byte string of n+1 bytes; the tail is `fill` repeated."""
    raw = text.encode('cp949') if isinstance(text, str) else text
    raw = raw[:n]
    tail = (fill * (n - len(raw) + 1))[:n - len(raw)]
    return bytes([len(raw)]) + raw + tail


def invert(data):
    return bytes(b ^ 0xFF for b in data)


def put(buf, off, data):
    buf[off:off + len(data)] = data


# ---------------------------------------------------------------- run-length


def rle_chunk(src):
    n = len(src)
    b = bytearray(src) + bytes([(src[-1] + 1) & 0xFF])
    out = bytearray(b'\0\0')
    table = []
    i = 0
    while i < n:
        out.append(b[i])
        if i + 4 < n + 1 and b[i] == b[i + 1] == b[i + 2] == b[i + 3] == b[i + 4] \
                and i + 4 < n:
            j = i + 5
            while j < n and b[j] == b[i]:
                j += 1
            c = j - i - 1
            table.append(len(out))
            if c < 256:
                out.append(c)
            else:
                out.append(0)
                out += struct.pack('<H', c)
            i = j
        else:
            i += 1
    struct.pack_into('<H', out, 0, len(out))
    for e in reversed(table):
        out += struct.pack('<H', e)
    return bytes(out)


def rle_encode(data):
    out = bytearray()
    for k in range(0, len(data), 65530):
        chunk = rle_chunk(data[k:k + 65530])
        out += struct.pack('<H', len(chunk)) + chunk
    return bytes(out)


def rle_decode(data):
    out = bytearray()
    pos = 0
    while pos + 2 <= len(data):
        ln = struct.unpack_from('<H', data, pos)[0]
        ch = data[pos + 2:pos + 2 + ln]
        pos += 2 + ln
        d = struct.unpack_from('<H', ch, 0)[0]
        entries = [struct.unpack_from('<H', ch, k)[0] for k in range(d, ln, 2)]
        entries.reverse()
        at = 2
        for e in entries:
            out += ch[at:e - 1]
            run = ch[e - 1]
            if ch[e] == 0:
                cnt = struct.unpack_from('<H', ch, e + 1)[0]
                at = e + 3
            else:
                cnt = ch[e]
                at = e + 1
            out += bytes([run]) * (cnt + 1)
        out += ch[at:d]
    return bytes(out)


# ---------------------------------------------------------------- LZHUF

N = 4096
F = 60
THRESHOLD = 2
NIL = N
N_CHAR = 256 - THRESHOLD + F
T = N_CHAR * 2 - 1
R = T - 1
MAX_FREQ = 0x8000


def _position_tables():
    lens = [3] * 1 + [4] * 3 + [5] * 8 + [6] * 12 + [7] * 24 + [8] * 16
    codes = []
    code = 0
    prev = lens[0]
    for i, ln in enumerate(lens):
        if i:
            code += 1 << (8 - prev)
        prev = ln
        codes.append(code)
    d_code = [0] * 256
    d_len = [0] * 256
    for u, (c, ln) in enumerate(zip(codes, lens)):
        for b in range(c, c + (1 << (8 - ln))):
            d_code[b] = u
            d_len[b] = ln
    return lens, codes, d_code, d_len


P_LEN, P_CODE, D_CODE, D_LEN = _position_tables()


class _Huff:
    def __init__(self):
        self.freq = [0] * (T + 1)
        self.prnt = [0] * (T + N_CHAR)
        self.son = [0] * T
        for i in range(N_CHAR):
            self.freq[i] = 1
            self.son[i] = i + T
            self.prnt[i + T] = i
        i, j = 0, N_CHAR
        while j <= R:
            self.freq[j] = self.freq[i] + self.freq[i + 1]
            self.son[j] = i
            self.prnt[i] = self.prnt[i + 1] = j
            i += 2
            j += 1
        self.freq[T] = 0xFFFF
        self.prnt[R] = 0

    def reconst(self):
        freq, son, prnt = self.freq, self.son, self.prnt
        j = 0
        for i in range(T):
            if son[i] >= T:
                freq[j] = (freq[i] + 1) // 2
                son[j] = son[i]
                j += 1
        i, j = 0, N_CHAR
        while j < T:
            f = freq[j] = freq[i] + freq[i + 1]
            k = j - 1
            while f < freq[k]:
                k -= 1
            k += 1
            freq[k + 1:j + 1] = freq[k:j]
            freq[k] = f
            son[k + 1:j + 1] = son[k:j]
            son[k] = i
            i += 2
            j += 1
        for i in range(T):
            k = son[i]
            if k >= T:
                prnt[k] = i
            else:
                prnt[k] = prnt[k + 1] = i

    def update(self, c):
        freq, son, prnt = self.freq, self.son, self.prnt
        if freq[R] == MAX_FREQ:
            self.reconst()
        c = prnt[c + T]
        while True:
            freq[c] += 1
            k = freq[c]
            l = c + 1
            if k > freq[l]:
                l += 1
                while k > freq[l]:
                    l += 1
                l -= 1
                freq[c] = freq[l]
                freq[l] = k
                i = son[c]
                prnt[i] = l
                if i < T:
                    prnt[i + 1] = l
                j = son[l]
                son[l] = i
                prnt[j] = c
                if j < T:
                    prnt[j + 1] = c
                son[c] = j
                c = l
            c = prnt[c]
            if c == 0:
                break


class _Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, nbits, value):
        self.acc = (self.acc << nbits) | (value & ((1 << nbits) - 1))
        self.n += nbits
        while self.n >= 8:
            self.n -= 8
            self.out.append((self.acc >> self.n) & 0xFF)
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.out.append((self.acc << (8 - self.n)) & 0xFF)
            self.n = 0
            self.acc = 0


def lzhuf_encode(data):
    if not data:
        return b''
    huff = _Huff()
    bits = _Bits()
    text = bytearray(b' ' * (N - F)) + bytearray(F - 1 + F)
    lson = [NIL] * (N + 1)
    rson = [NIL] * (N + 257)
    dad = [NIL] * (N + 1)
    state = {'len': 0, 'pos': 0}

    def insert(r):
        cmp = 1
        p = N + 1 + text[r]
        rson[r] = lson[r] = NIL
        mlen = 0
        mpos = 0
        key = bytes(text[r:r + F])
        while True:
            if cmp >= 0:
                if rson[p] != NIL:
                    p = rson[p]
                else:
                    rson[p] = r
                    dad[r] = p
                    state['len'], state['pos'] = mlen, mpos
                    return
            else:
                if lson[p] != NIL:
                    p = lson[p]
                else:
                    lson[p] = r
                    dad[r] = p
                    state['len'], state['pos'] = mlen, mpos
                    return
            other = text[p:p + F]
            if other[1:] == key[1:]:
                i = F
                cmp = 0
            else:
                i = 1
                while key[i] == other[i]:
                    i += 1
                cmp = key[i] - other[i]
            if i > THRESHOLD:
                d = ((r - p) & (N - 1)) - 1
                if i > mlen:
                    mpos = d
                    mlen = i
                    if mlen >= F:
                        break
                if i == mlen and d < mpos:
                    mpos = d
        dad[r] = dad[p]
        lson[r] = lson[p]
        rson[r] = rson[p]
        dad[lson[p]] = r
        dad[rson[p]] = r
        if rson[dad[p]] == p:
            rson[dad[p]] = r
        else:
            lson[dad[p]] = r
        dad[p] = NIL
        state['len'], state['pos'] = mlen, mpos

    def delete(p):
        if dad[p] == NIL:
            return
        if rson[p] == NIL:
            q = lson[p]
        elif lson[p] == NIL:
            q = rson[p]
        else:
            q = lson[p]
            if rson[q] != NIL:
                while rson[q] != NIL:
                    q = rson[q]
                rson[dad[q]] = lson[q]
                dad[lson[q]] = dad[q]
                lson[q] = lson[p]
                dad[lson[p]] = q
            rson[q] = rson[p]
            dad[rson[p]] = q
        dad[q] = dad[p]
        if rson[dad[p]] == p:
            rson[dad[p]] = q
        else:
            lson[dad[p]] = q
        dad[p] = NIL

    def enc_char(c):
        i = 0
        j = 0
        k = huff.prnt[c + T]
        while True:
            i >>= 1
            if k & 1:
                i += 0x8000
            j += 1
            k = huff.prnt[k]
            if k == R:
                break
        bits.put(j, i >> (16 - j))
        huff.update(c)

    def enc_pos(c):
        u = c >> 6
        bits.put(P_LEN[u], P_CODE[u] >> (8 - P_LEN[u]))
        bits.put(6, c & 0x3F)

    src = memoryview(data)
    at = 0
    s = 0
    r = N - F
    ln = min(F, len(data))
    text[r:r + ln] = src[:ln]
    at = ln
    for i in range(1, F + 1):
        insert(r - i)
    insert(r)
    while ln > 0:
        mlen, mpos = state['len'], state['pos']
        if mlen > ln:
            mlen = ln
        if mlen <= THRESHOLD:
            mlen = 1
            enc_char(text[r])
        else:
            enc_char(255 - THRESHOLD + mlen)
            enc_pos(mpos)
        i = 0
        while i < mlen and at < len(data):
            c = data[at]
            at += 1
            delete(s)
            text[s] = c
            if s < F - 1:
                text[s + N] = c
            s = (s + 1) & (N - 1)
            r = (r + 1) & (N - 1)
            insert(r)
            i += 1
        while i < mlen:
            i += 1
            delete(s)
            s = (s + 1) & (N - 1)
            r = (r + 1) & (N - 1)
            ln -= 1
            if ln:
                insert(r)
    bits.flush()
    return i32(len(data)) + bytes(bits.out)


def lzhuf_decode(blob):
    if not blob:
        return b''
    size = struct.unpack_from('<i', blob, 0)[0]
    huff = _Huff()
    bitpos = [32]

    def bit():
        byte_i = bitpos[0] >> 3
        b = blob[byte_i] if byte_i < len(blob) else 0
        v = (b >> (7 - (bitpos[0] & 7))) & 1
        bitpos[0] += 1
        return v

    def byte():
        v = 0
        for _ in range(8):
            v = (v << 1) | bit()
        return v

    text = bytearray(b' ' * (N - F)) + bytearray(F)
    r = N - F
    out = bytearray()
    while len(out) < size:
        c = huff.son[R]
        while c < T:
            c = huff.son[c + bit()]
        c -= T
        huff.update(c)
        if c < 256:
            out.append(c)
            text[r] = c
            r = (r + 1) & (N - 1)
        else:
            i = byte()
            hi = D_CODE[i] << 6
            for _ in range(D_LEN[i] - 2):
                i = (i << 1) + bit()
            pos = hi | (i & 0x3F)
            start = (r - pos - 1) & (N - 1)
            for k in range(c - 255 + THRESHOLD):
                ch = text[(start + k) & (N - 1)]
                out.append(ch)
                text[r] = ch
                r = (r + 1) & (N - 1)
    return bytes(out[:size])


def pack(data, compression):
    if compression == 0:
        return data
    if compression == 1:
        return rle_encode(data)
    return lzhuf_encode(data)


# ---------------------------------------------------------------- records

UN_PIX, UN_CM, UN_INCH, UN_MM = 0, 1, 2, 3
PA_POLY1, PA_TEXT, PA_IMGS, PA_IMGM = 1, 10, 11, 12


def quad(l, t, r, b):
    return [(l, t), (r, t), (r, b), (l, b)]


# unit of every coordinate written and its factor from inches
UNIT = {'code': 2, 'k': 1.0}


def quad_bytes(q):
    k = UNIT['k']
    return b''.join(f32(x * k) + f32(y * k) for x, y in q)


def efts_bytes(sharpen=0, extra=-1, spare=b'\0\0\0', kind=None):
    if kind == 'zero':
        return bytes(38)
    curve = i32(0) + i32(0) + i32(128) + i32(128) + i32(255) + i32(255)
    auto = 1 if kind == 'auto' else 0
    mode = 1 if kind == 'grey' else 0
    flip = 1 if kind == 'flip' else 0
    if kind == 'sharpen':
        sharpen = 7
    return bytes([auto, mode]) + curve + bytes([0, 0, 0]) + i32(extra) + \
        bytes([flip, sharpen]) + spare


def slot_bytes(size, v, img_id=-1, img=None, win=None, dim=(1.0, 1.0),
               prev_scale=0.25, selected=0):
    b = bytearray(size)
    if img_id == -1 and img is None and v.get('zero_slots'):
        # unused slots left as the zero-filled memory they came from
        return bytes(b)
    img = img or quad(0, 0, 1, 1)
    win = win or img
    put(b, 0, i32(img_id))
    b[4] = selected
    if v.get('garbage'):
        put(b, 5, v['rng'].randbytes(3))
    put(b, 8, f32(dim[0]) + f32(dim[1]))
    put(b, 16, f32(prev_scale))
    b[20] = UNIT['code'] if v.get('slot_unit') is None else v['slot_unit']
    if v.get('garbage'):
        put(b, 21, v['rng'].randbytes(3))
    put(b, 24, quad_bytes(img))
    put(b, 56, quad_bytes(win))
    put(b, 88, efts_bytes(extra=v.get('efts_extra', -1),
                          kind=v.get('efts') if img_id != -1 else None,
                          spare=v['rng'].randbytes(3) if v.get('garbage') else b'\0\0\0'))
    if v.get('garbage'):
        put(b, 126, v['rng'].randbytes(2))
    if v.get('handles'):
        # a writer that dumped the record as it lay in memory
        lo, hi = v.get('handle_range', (0x00400000, 0x7FFF0000))
        put(b, 128, u32(v['rng'].randrange(lo, hi) & ~3 or 4))
        if size >= 136:
            put(b, 132, u32(v['rng'].randrange(lo, hi) & ~3 or 4))
    return bytes(b)


def text_info(v):
    b = bytearray(2112)
    put(b, 0, i32(2))
    put(b, 4, sstr(40, 'Arial', b'\xCC' if v.get('garbage') else b'\0'))
    put(b, 48, f32(20.0))
    b[52] = 0
    b[53] = 0
    put(b, 54, f32(100.0) + f32(100.0))
    return bytes(b)


def object_bytes(v, slot_size, attr, name, color, pts, slots, pipmax,
                 visible=1, line=(0, 0, 0.1), ctrl=(0, 0), tag=''):
    size = 3060 + 71 * slot_size
    b = bytearray(size)
    fill = b'\xCC' if v.get('garbage') else b'\0'
    put(b, 0, sstr(32, tag, fill))
    put(b, 33, sstr(32, name, fill))
    put(b, 66, sstr(32, 'Obj', fill))
    b[99] = attr
    b[100] = visible
    put(b, 104, i32(v.get('layer', 1)))
    b[108] = 0
    b[109] = v.get('lock', 0) if attr == PA_IMGS else 0
    b[110] = UNIT['code']      # point unit (these versions: no Include_Imgs)
    b[111] = v.get('spare111', 0)
    k = UNIT['k']
    put(b, 112, f32(ctrl[0] * k) + f32(ctrl[1] * k))
    put(b, 120, f32(0.0))
    put(b, 124, u32(color))
    put(b, 128, i32(len(pts)))
    put(b, 132, b''.join(f32(x * k) + f32(y * k) for x, y in pts))
    put(b, 932, bytes([line[0], 0, 0, 0]) + u32(line[1]) + f32(line[2] * k))
    put(b, 944, bytes(2112) if v.get('text_zero') else text_info(v))
    put(b, 3056, i32(pipmax))
    for k in range(71):
        s = slots.get(k)
        if s is None:
            s = slot_bytes(slot_size, v)
        put(b, 3060 + k * slot_size, s)
    return bytes(b)


def closed_rect(l, t, r, bt):
    p = [(l, t), (r, t), (r, bt), (l, bt)]
    return p + p[:2]


def design_objects(v, slot_size):
    """The three objects of the design, in page order."""
    img_q = quad(0.5, 0.5, 3.5, 2.75)
    win_img = {'zero': [(0, 0)] * 4, 'unit': quad(0, 0, 1, 1),
               # never set: what the writer's memory held
               'unset': quad(-5e36, -5e36, 5e36, 5e36)}.get(v.get('img_win'), img_q)
    photo_id = v['photo_id']
    frame_id = v['frame_id']
    img_pts = [] if v.get('img_no_poly') else closed_rect(0.5, 0.5, 3.5, 2.75)
    image = object_bytes(
        v, slot_size, PA_IMGS, 'Img0', 0xC0C0C0, img_pts,
        {0: slot_bytes(slot_size, v, photo_id, img_q, win_img,
                       dim=v.get('photo_dim', (v['photo_w'], v['photo_h'])),
                       prev_scale=v.get('prev_scale', 100.0),
                       selected=v.get('selected', 0))},
        v.get('img_pipmax', 1 if v.get('pip_count') else 0), ctrl=(2.0, 1.625),
        tag=v.get('img_tag', 'Img'),
        visible=v.get('img_visible', 1))
    shape = object_bytes(
        v, slot_size, PA_POLY1, 'Rect1', 0x0000B000,
        closed_rect(4.5, 0.5, 7.5, 2.75),
        {0: slot_bytes(slot_size, v, -1, quad(0, 0, 1, 1))} if v.get('slot0_empty')
        else {}, 0,
        line=(1, 0x00004000, 0.02), ctrl=(6.0, 1.625), tag='Shape')
    frame_q = quad(2.0, 3.25, 6.0, 5.5)
    win_q = quad(2.4, 3.6, 5.6, 5.15)
    frame_slots = {1: slot_bytes(slot_size, v, v.get('empty_id', -1), win_q, win_q)}
    if v.get('frame_pic', True):
        frame_slots[0] = slot_bytes(slot_size, v, frame_id, frame_q, frame_q,
                                    dim=(v['frame_w'], v['frame_h']),
                                    prev_scale=100.0)
        frame_pts = closed_rect(2.0, 3.25, 6.0, 5.5)
        frame = object_bytes(v, slot_size, PA_IMGM, 'Frame2', 0xFFFFFF,
                             frame_pts, frame_slots,
                             2 if v.get('pip_count') else 1, ctrl=(4.0, 4.375),
                             tag='Frame')
    else:
        # an empty photo place drawn as an outlined, unfilled shape
        frame = object_bytes(v, slot_size, PA_POLY1, 'Frame2', 0xFF000000,
                             closed_rect(2.0, 3.25, 6.0, 5.5), {}, 0,
                             line=(1, 0x00808080, 0.02), ctrl=(4.0, 4.375),
                             tag='Frame')
    objs = [image, shape, frame]
    if v.get('image_last'):
        objs = [shape, frame, image]
    return objs


PAGE_W, PAGE_H, PAGE_DPI = 8.0, 6.0, 300.0


def margins_bytes():
    return bytes([UN_MM, 0, 0, 0]) + f32(3) + f32(3) + f32(3) + f32(3) + \
        f32(11) + f32(7)


def background_bytes(color=0xFFFFFF):
    return bytes([1, 0, 0, 0]) + u32(color) + u32(0xFFFFFF) + u32(0xFFFFFF) + \
        bytes([0, 0, 0, 0]) + f32(1.0)


def old_head(v, size, count_at):
    b = bytearray(size)
    fill = b'\xCC' if v.get('garbage') else b'\0'
    put(b, 0, sstr(32, 'Page', fill))
    b[33] = v.get('page_kind', 1)               # single page
    put(b, 34, sstr(32, 'Page01', fill))
    b[68] = UNIT['code']
    put(b, 72, f32(PAGE_W * UNIT['k']) + f32(PAGE_H * UNIT['k']) +
        f32(v.get('dpi', PAGE_DPI)))
    return b


def page_bytes(v):
    ver = v['version']
    if ver == '2.2':
        head = old_head(v, 92, 88)
        slot_size, nobj, cnt_at = 132, 50, 88
    elif ver == '2.4':
        head = old_head(v, 156, 152)
        put(head, 92, margins_bytes())
        put(head, 120, background_bytes())
        slot_size, nobj, cnt_at = 132, 50, 152
    elif ver == '2.6a':                       # 152-byte head
        head = old_head(v, 152, 148)
        put(head, 84, u32(0xFFFFFF))
        slot_size, nobj, cnt_at = 136, 50, 148
    elif ver == '2.6b':                       # 140-byte head
        head = old_head(v, 140, 136)
        put(head, 84, margins_bytes())
        put(head, 112, background_bytes())
        slot_size, nobj, cnt_at = 136, 50, 136
    elif ver == '3.0':
        head = bytearray(188)
        fill = b'\xCC' if v.get('garbage') else b'\0'
        put(head, 0, sstr(32, 'Page', fill))
        head[33] = 1
        put(head, 34, sstr(32, 'Page01', fill))
        put(head, 67, sstr(48, '', fill))
        put(head, 116, bytes([UNIT['code'], 0, 0, 0]) + f32(PAGE_W * UNIT['k']) +
            f32(PAGE_H * UNIT['k']) +
            f32(PAGE_DPI))
        put(head, 132, margins_bytes())
        put(head, 160, background_bytes())
        slot_size, nobj, cnt_at = 136, 150, 184
    else:
        raise ValueError(ver)
    objs = design_objects(v, slot_size)
    put(head, cnt_at, i32(v.get('obj_count', len(objs))))
    obj_size = 3060 + 71 * slot_size
    body = bytearray(nobj * obj_size)
    empty = object_bytes(dict(v, garbage=False, handles=False), slot_size, 0,
                         '', 0xFFFFFF, [], {}, 0, visible=0)
    if v.get('zero_slots'):
        empty = bytes(obj_size)
    for k in range(nobj):
        put(body, k * obj_size, objs[k] if k < len(objs) else empty)
    return bytes(head) + bytes(body)


def bmp24(w, h):
    stride = (w * 3 + 3) & ~3
    pixels = (bytes((200, 200, 200)) * w + bytes(stride - w * 3)) * h
    header = b'BM' + u32(54 + len(pixels)) + u32(0) + u32(54)
    info = u32(40) + i32(w) + i32(h) + struct.pack('<HH', 1, 24) + u32(0) + \
        u32(len(pixels)) + i32(2835) + i32(2835) + u32(0) + u32(0)
    return header + info + pixels


def bmp32(w, h, bgra=(200, 200, 200, 255)):
    pixels = bytes(bgra) * (w * h)
    header = b'BM' + u32(54 + len(pixels)) + u32(0) + u32(54)
    info = u32(40) + i32(w) + i32(h) + struct.pack('<HH', 1, 32) + u32(0) + \
        u32(len(pixels)) + i32(2835) + i32(2835) + u32(0) + u32(0)
    return header + info + pixels


MAGIC = {'2.2': b'QFD7', '2.4': b'QFD8', '2.6a': b'QFD9', '2.6b': b'QFD9',
         '3.0': b'QFDx'}


def settings_bytes():
    b = bytearray(389)
    put(b, 0, sstr(48, 'Designer : Studio'))
    put(b, 49, sstr(48, 'studio@example.com'))
    put(b, 98, sstr(255, 'ObjViewer Document'))
    stamp = struct.pack('<HBBBBBB', 2013, 11, 10, 9, 30, 0, 0)
    put(b, 354, stamp + stamp)
    b[370] = 1
    b[371] = 1
    put(b, 372, sstr(12, ''))
    put(b, 385, i32(5))
    return bytes(b)


PRODUCT = {'type': 5}


def doc_info_bytes():
    a = bytearray(363)
    a[0] = PRODUCT['type']                     # product type
    put(a, 1, sstr(20, '0000'))
    put(a, 22, sstr(80, 'UnDefined'))
    put(a, 103, i32(8) + i32(6))
    a[111] = UN_INCH
    put(a, 112, sstr(250, 'old.qfd'))
    b = bytearray(1159)
    put(b, 0, sstr(104, 'No Vendor'))
    return bytes(a), bytes(b)


def picture_block(pid, name, jpeg, mask=b'', invert_head=True):
    def blk(data):
        if invert_head and len(data) >= 300:
            return invert(data[:300]) + data[300:]
        return data
    return i32(0x00200000) + i32(pid) + sstr(255, name) + b'\0' + \
        i32(len(mask)) + blk(mask) + i32(len(jpeg)) + blk(jpeg)


def write_design(path, v, photo, frame):
    UNIT['code'], UNIT['k'] = v.get('unit', (UN_INCH, 1.0))
    PRODUCT['type'] = v.get('product', 5)
    ver = v['version']
    comp = v['compression']
    pw, ph = int(v['photo_w']), int(v['photo_h'])
    photo_mask = {'white': lambda: make_jpeg(['xc:white', '-colorspace', 'Gray'],
                                             '%dx%d' % (pw, ph)),
                  'black': lambda: make_jpeg(['xc:black', '-colorspace', 'Gray'],
                                             '%dx%d' % (pw, ph))}
    frame_mask = {'hole': lambda: make_jpeg(
        ['xc:white', '-fill', 'black', '-draw', 'rectangle 40,35 360,265',
         '-colorspace', 'Gray'], '400x300')}
    pictures = [(v['photo_id'], v.get('photo_name', 'C:\\Photos\\photo.jpg'),
                 photo, photo_mask[v['photo_mask']]() if v.get('photo_mask') else b'')]
    if v.get('frame_pic', True):
        pictures.append((v['frame_id'], 'C:\\Frames\\frame.jpg', frame,
                         frame_mask[v['frame_mask']]() if v.get('frame_mask') else b''))
    if v.get('pictures_reversed'):
        pictures.reverse()
    pic_count = v.get('pic_count', len(pictures))

    head = bytearray(1828)
    put(head, 0, MAGIC[ver])
    put(head, 4, i32(1820))
    put(head, 8, sstr(200, ' Quillfen Document format (qfd) \rwritten by hand'))
    put(head, 209, i32(2) + i32(v.get('pages', 1)) + i32(pic_count) + i32(v['rng'].randrange(256)))
    info, vendor = doc_info_bytes()
    put(head, 225, info)
    put(head, 588, vendor)
    head[1827] = comp
    out = bytearray(head[:209]) + invert(head[209:])

    settings = pack(settings_bytes(), comp)
    out += i32(0x03000000) + i32(len(settings)) + settings

    prev = bmp24(60, 45) if v.get('bmp24') else bmp32(60, 45)
    out += i32(0x04000000) + i32(len(prev) + 12) + i32(60) + i32(45) + \
        i32(len(prev)) + prev

    thumb = pack(bmp24(80, 60) if v.get('bmp24') else bmp32(80, 60), comp)
    page = page_bytes(v)
    packed = v.get('packed_page') or pack(page, comp)
    for k in range(v.get('pages', 1)):
        out += i32(0x00100000) + i32(v.get('page_index', 0) + k) + i32(80) + \
            i32(60) + i32(len(thumb)) + thumb
        out += i32(len(packed)) + packed

    for pid, name, data, mask in pictures:
        out += picture_block(pid, name, data, mask)

    out += bytes(range(128))
    out += v.get('end_banner', b'QFD Document Format Ver 2.2, 2010.10.03 End ')
    with open(path, 'wb') as fh:
        fh.write(out)
    return page


# ---------------------------------------------------------------- variants
#
# base: picture ids 1 (photo) and 2 (frame picture), LZHUF pages, zero
# run-time handles and spare bytes, image as object 0.

BASE = dict(photo_id=1, frame_id=2, compression=2)

VARIANTS = {}
for _ver in ('2.2', '2.4', '2.6a', '2.6b', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_plain' % _tag] = dict(BASE, version=_ver)
    VARIANTS['v%s_handles' % _tag] = dict(BASE, version=_ver, handles=True)
    VARIANTS['v%s_garbage' % _tag] = dict(BASE, version=_ver, handles=True,
                                          garbage=True, spare111=0xCC,
                                          efts_extra=0x1234)
    VARIANTS['v%s_id0' % _tag] = dict(BASE, version=_ver, photo_id=0, frame_id=1)
    VARIANTS['v%s_id7' % _tag] = dict(BASE, version=_ver, photo_id=7, frame_id=3,
                                      pictures_reversed=True)
    VARIANTS['v%s_bigid' % _tag] = dict(BASE, version=_ver, photo_id=40213,
                                        frame_id=40212, handles=True)
    VARIANTS['v%s_last' % _tag] = dict(BASE, version=_ver, image_last=True)
    VARIANTS['v%s_noframepic' % _tag] = dict(BASE, version=_ver, frame_pic=False)
    VARIANTS['v%s_morepics' % _tag] = dict(BASE, version=_ver, pic_count=5)
    # PiPMax written as the number of slots in use, not the highest index
    VARIANTS['v%s_pipcount' % _tag] = dict(BASE, version=_ver, pip_count=True)
    VARIANTS['v%s_spare1' % _tag] = dict(BASE, version=_ver, spare111=1)
    VARIANTS['v%s_nopoly' % _tag] = dict(BASE, version=_ver, img_no_poly=True,
                                         img_tag='')
for _ver in ('2.2', '2.4', '2.6a', '2.6b', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_zero1' % _tag] = dict(BASE, version=_ver, zero_slots=True)
    VARIANTS['v%s_zero0' % _tag] = dict(BASE, version=_ver, zero_slots=True,
                                        photo_id=0, frame_id=1)
    VARIANTS['v%s_fewerpics' % _tag] = dict(BASE, version=_ver, pic_count=1,
                                            pictures_reversed=True)
    VARIANTS['v%s_noext' % _tag] = dict(BASE, version=_ver,
                                        photo_name='C:\\Photos\\IMG_0001')
    VARIANTS['v%s_url' % _tag] = dict(
        BASE, version=_ver, photo_name='http://img.example.com/get?id=10')
for _ver in ('2.2', '2.4', '2.6a', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_dim1' % _tag] = dict(BASE, version=_ver, photo_dim=(1.0, 1.0))
    VARIANTS['v%s_dim0' % _tag] = dict(BASE, version=_ver, photo_dim=(0.0, 0.0))
    VARIANTS['v%s_diminch' % _tag] = dict(BASE, version=_ver,
                                          photo_dim=(3.0, 2.25))
    VARIANTS['v%s_prev025' % _tag] = dict(BASE, version=_ver, prev_scale=0.25)
    VARIANTS['v%s_prev0' % _tag] = dict(BASE, version=_ver, prev_scale=0.0)
    VARIANTS['v%s_kind0' % _tag] = dict(BASE, version=_ver, page_kind=0)
    VARIANTS['v%s_sel' % _tag] = dict(BASE, version=_ver, selected=1)
for _ver in ('2.2', '2.4', '2.6a', '3.0'):
    _tag = _ver.replace('.', '')
    for _e in ('zero', 'auto', 'grey', 'flip', 'sharpen'):
        VARIANTS['v%s_efts%s' % (_tag, _e)] = dict(BASE, version=_ver, efts=_e)
    VARIANTS['v%s_winzero' % _tag] = dict(BASE, version=_ver, img_win='zero')
    VARIANTS['v%s_winunit' % _tag] = dict(BASE, version=_ver, img_win='unit')
    VARIANTS['v%s_winunset' % _tag] = dict(BASE, version=_ver, img_win='unset')
    VARIANTS['v%s_mm' % _tag] = dict(BASE, version=_ver, unit=(UN_MM, 25.4))
    VARIANTS['v%s_cm' % _tag] = dict(BASE, version=_ver, unit=(UN_CM, 2.54))
    VARIANTS['v%s_pix' % _tag] = dict(BASE, version=_ver, unit=(UN_PIX, 300.0))
for _ver in ('2.2', '2.4', '2.6a', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_imgvis0' % _tag] = dict(BASE, version=_ver, img_visible=0)
    for _p in (0, 8, 66):
        VARIANTS['v%s_product%d' % (_tag, _p)] = dict(BASE, version=_ver,
                                                      product=_p)
for _ver in ('2.2', '2.4', '2.6a', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_layer0' % _tag] = dict(BASE, version=_ver, layer=0)
    VARIANTS['v%s_lockfix' % _tag] = dict(BASE, version=_ver, lock=3)
    VARIANTS['v%s_lockmrz' % _tag] = dict(BASE, version=_ver, lock=1)
    VARIANTS['v%s_textzero' % _tag] = dict(BASE, version=_ver, text_zero=True)
    VARIANTS['v%s_dpi0' % _tag] = dict(BASE, version=_ver, dpi=0.0)
    VARIANTS['v%s_dpi72' % _tag] = dict(BASE, version=_ver, dpi=72.0)
for _ver in ('2.2', '2.4', '2.6a', '2.6b', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_zerocount' % _tag] = dict(BASE, version=_ver, zero_slots=True,
                                            pip_count=True)
    VARIANTS['v%s_zerocount0' % _tag] = dict(BASE, version=_ver, zero_slots=True,
                                             pip_count=True, photo_id=0,
                                             frame_id=1)
    VARIANTS['v%s_countwin0' % _tag] = dict(BASE, version=_ver, pip_count=True,
                                            empty_id=0)
for _ver in ('2.2', '2.6a', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_maskwhite' % _tag] = dict(BASE, version=_ver, photo_mask='white')
    VARIANTS['v%s_maskblack' % _tag] = dict(BASE, version=_ver, photo_mask='black')
    VARIANTS['v%s_framemask' % _tag] = dict(BASE, version=_ver, frame_mask='hole')
for _ver in ('2.2', '2.4', '2.6a', '2.6b', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_smallhandles' % _tag] = dict(BASE, version=_ver, handles=True,
                                               handle_range=(1, 64))
    VARIANTS['v%s_gdihandles' % _tag] = dict(BASE, version=_ver, handles=True,
                                             handle_range=(0x01000000, 0x0F000000))
for _ver in ('2.2', '2.4', '2.6a', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_pipneg' % _tag] = dict(BASE, version=_ver, img_pipmax=-1)
    VARIANTS['v%s_extra0' % _tag] = dict(BASE, version=_ver, efts_extra=0)
    VARIANTS['v%s_extra1' % _tag] = dict(BASE, version=_ver, efts_extra=1)
    VARIANTS['v%s_count50' % _tag] = dict(BASE, version=_ver, obj_count=50)
    VARIANTS['v%s_count50z' % _tag] = dict(BASE, version=_ver, obj_count=50,
                                           zero_slots=True)
for _ver in ('2.2', '2.4', '2.6a', '2.6b', '3.0'):
    _tag = _ver.replace('.', '')
    # zero-filled slots, -1 only in an empty slot 0, PiPMax as a count
    for _pid in (0, 1):
        VARIANTS['v%s_cust%d' % (_tag, _pid)] = dict(
            BASE, version=_ver, zero_slots=True, pip_count=True, slot0_empty=True,
            empty_id=0, photo_id=_pid, frame_id=_pid + 1)
for _ver in ('2.2', '2.6a', '3.0'):
    _tag = _ver.replace('.', '')
    _cust = dict(BASE, version=_ver, zero_slots=True, pip_count=True,
                 slot0_empty=True, empty_id=0)
    for _pid, _fid in ((0, 1), (1, 2), (7, 3), (2, 1)):
        VARIANTS['v%s_cust%d_handles' % (_tag, _pid)] = dict(
            _cust, photo_id=_pid, frame_id=_fid, handles=True)
        VARIANTS['v%s_cust%d_garbage' % (_tag, _pid)] = dict(
            _cust, photo_id=_pid, frame_id=_fid, handles=True, garbage=True,
            spare111=0xCC)
        VARIANTS['v%s_cust%d_rev' % (_tag, _pid)] = dict(
            _cust, photo_id=_pid, frame_id=_fid, pictures_reversed=True)
        VARIANTS['v%s_cust%d_hipip' % (_tag, _pid)] = dict(
            _cust, photo_id=_pid, frame_id=_fid, pip_count=False)
for _ver in ('2.2', '2.6a', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_bmp24' % _tag] = dict(BASE, version=_ver, bmp24=True)
    VARIANTS['v%s_page1' % _tag] = dict(BASE, version=_ver, page_index=1)
    VARIANTS['v%s_cust0_bmp24' % _tag] = dict(
        BASE, version=_ver, zero_slots=True, pip_count=True, slot0_empty=True,
        empty_id=0, photo_id=0, frame_id=1, bmp24=True, page_index=1)
for _ver in ('2.2', '2.4', '2.6a', '2.6b', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_custf0' % _tag] = dict(
        BASE, version=_ver, zero_slots=True, pip_count=True, slot0_empty=True,
        empty_id=0, photo_id=1, frame_id=0)
    VARIANTS['v%s_f0' % _tag] = dict(BASE, version=_ver, photo_id=1, frame_id=0)
for _ver in ('2.2', '2.6a', '3.0'):
    _tag = _ver.replace('.', '')
    VARIANTS['v%s_pages3' % _tag] = dict(BASE, version=_ver, pages=3)
    VARIANTS['v%s_cover3' % _tag] = dict(BASE, version=_ver, pages=3, page_kind=3)
for _ver in ('2.2', '2.4', '2.6a', '3.0'):
    # zero-filled slots, PiPMax as a count and the photo's window quad never
    # set
    VARIANTS['v%s_cust0_winunset' % _ver.replace('.', '')] = dict(
        BASE, version=_ver, zero_slots=True, pip_count=True, slot0_empty=True,
        empty_id=0, photo_id=0, frame_id=1, img_win='unset')
VARIANTS['v30_rle'] = dict(BASE, version='3.0', compression=1)
VARIANTS['v30_raw'] = dict(BASE, version='3.0', compression=0)
VARIANTS['v30_rle_handles'] = dict(BASE, version='3.0', compression=1,
                                   handles=True)


def jpeg_size(data):
    i = 2
    while i < len(data):
        if data[i] != 0xFF:
            raise ValueError('bad jpeg')
        if data[i + 1] == 0xFF:         # fill byte
            i += 1
            continue
        marker = data[i + 1]
        ln = struct.unpack('>H', data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack('>HH', data[i + 5:i + 9])
            return w, h
        i += 2 + ln
    raise ValueError('no frame header')


def make_jpeg(draw, size):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'p.jpg')
        subprocess.run(['convert', '-size', size] + draw + ['-quality', '90', out],
                       check=True)
        with open(out, 'rb') as fh:
            return fh.read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('outdir')
    ap.add_argument('--photo')
    ap.add_argument('--frame')
    ap.add_argument('--only', action='append')
    ap.add_argument('--selftest', action='store_true')
    a = ap.parse_args()

    if a.selftest:
        for sample in (b'', b'a', b'\0' * 70000, bytes(range(256)) * 40,
                       random.Random(1).randbytes(5000) + b'\0' * 3000):
            assert rle_decode(rle_encode(sample)) == sample if sample else True
            assert lzhuf_decode(lzhuf_encode(sample)) == sample
        print('codecs ok')
        return

    photo = open(a.photo, 'rb').read() if a.photo else make_jpeg(
        ['gradient:#3060ff-#ffd040', '-fill', '#c03020', '-draw',
         'circle 200,150 260,150'], '400x300')
    frame = open(a.frame, 'rb').read() if a.frame else make_jpeg(
        ['xc:#e8e0d0', '-fill', '#ffffff', '-draw', 'rectangle 40,35 360,265'],
        '400x300')
    pw, ph = jpeg_size(photo)
    fw, fh = jpeg_size(frame)
    os.makedirs(a.outdir, exist_ok=True)
    for name, v in VARIANTS.items():
        if a.only and name not in a.only:
            continue
        v = dict(v, rng=random.Random(name), photo_w=float(pw), photo_h=float(ph),
                 frame_w=float(fw), frame_h=float(fh))
        page = write_design(os.path.join(a.outdir, name + '.qfd'), v, photo, frame)
        print(name, len(page))


if __name__ == '__main__':
    sys.exit(main())
