"""Stream forms of the records that a YEP analysis keeps in its Yellop container, written
from the published layout, and whole analyses built from them for the YEP reader tests."""

import struct


def name_hash(name):
    a = 0
    for c in name.encode():
        a ^= c
        a = (a * 2) if a < 0x8000 else ((a & 0x7FFF) * 2 + 1)
    return (len(name) ^ ((a | 0xFBFA0000) << 4)) & 0xFFFFFFFF


STRING_ARRAY_MAGIC = 0xBFA00003
INSTRUMENT_INFO_MAGIC = 0xAB03D4E9


def head(name, major, minor):
    return struct.pack("<IHH", name_hash(name), major, minor)


def text(value):
    raw = value.encode("latin-1")
    return struct.pack("<Ii", name_hash("CString-ASCII"), len(raw) + 1) + raw + b"\0"


def string_array(values):
    return struct.pack("<II", STRING_ARRAY_MAGIC, len(values)) + b"".join(text(v) for v in values)


def date_time(ms_of_minute=0, minute=0, hour=0, day=0, month=0, year=0):
    return head("CDateTime", 1, 0) + struct.pack("<HBBBBH", ms_of_minute, minute, hour, day, month, year)


def date_time_tzi(fields=(), offset=None):
    body = head("CDateTimeTZI", 1, 0) + date_time(*fields)
    return body + struct.pack("<?h", offset is not None, offset or 0)


def analysis_entry(version=(2, 1), words=None, kind=0, date=(5250, 4, 15, 7, 3, 2005), offset=60,
                   texts=("analysis", "text two", "text three")):
    words = words or {}
    w = [words.get(n, n + 10) for n in range(1, 25)]
    body = head("CAnalysisDataEntry", *version)
    if version < (1, 0):
        return body
    body += struct.pack("<2i", *w[0:2]) + text(texts[0]) + struct.pack("<14i", *w[2:16])
    if version >= (2, 0):
        body += struct.pack("<i", w[16])
    body += date_time(*date) if version == (1, 0) else date_time_tzi(date, offset)
    body += text(texts[1]) + struct.pack("<?", True) + text(texts[2]) + struct.pack("<i", w[17])
    body += struct.pack("<4?", True, False, True, False) + struct.pack("<4i", *w[18:22])
    if version >= (2, 0):
        body += struct.pack("<2i", *w[22:24])
    if version >= (2, 1):
        body += struct.pack("<i", kind)
    return body


def variable_val(vtype, value=0):
    body = head("CVariableVal", 1, 1) + struct.pack("<i", vtype)
    if vtype == 1:
        body += struct.pack("<f", value)
    elif vtype in (2, 3, 4):
        body += struct.pack("<i", value)
    return body


def var_tab_entry(key, vtype, name, display="", module=0, texts=("t1", "t2", "t3"), values=(), names=(),
                  version=(1, 1)):
    body = struct.pack("<ii", key, vtype)
    if version >= (1, 1):
        body += text(display)
    body += text(name) + struct.pack("<h", module) + b"".join(text(t) for t in texts)
    body += string_array(list(values)) + string_array(list(names))
    body += variable_val(2, 1) + variable_val(1, 2.5) + variable_val(5) + variable_val(3, 4)
    return body


def var_tab(modules, entries, version=(1, 1)):
    body = head("CGenericVarTab", *version) + string_array(modules) + struct.pack("<i", len(entries))
    return body + b"".join(var_tab_entry(version=version, **e) for e in entries)


def item(kind, body, format_word=0):
    return struct.pack("<HHHH", 8 + len(body), kind, 0, format_word) + body


def parameter_item(pairs):
    body = struct.pack("<I", len(pairs))
    for key, value in pairs:
        body += struct.pack("<i", key) + (struct.pack("<f", value) if isinstance(value, float) else struct.pack("<i", value))
    return item(8, body)


def instrument_information(name, version=1):
    record = struct.pack("<Iiii", INSTRUMENT_INFO_MAGIC, version, 1, 2) + text("first") + text("second") + text(name)
    record += b"\0" * (-len(record) % 4)
    return item(18, struct.pack("<I", len(record) // 4) + record)


def value_record(items, version_word=0xBFA00005):
    body = b"".join(items)
    total = 112 + len(body)
    return struct.pack("<I", version_word) + struct.pack("<I", total) + b"\0" * 108 + body


def instrument_entry(instrument_text):
    body = head("CInstrumentDataEntry", 2, 2) + struct.pack("<3i", 1, 2, 3) + text("one") + text(instrument_text)
    body += date_time(0, 0, 0, 1, 1, 2006) + struct.pack("<2iB", 4, 5, 6) + text("three")
    return body + struct.pack("<4?", False, True, False, True) + struct.pack("<6i", 6, 7, 8, 9, 10, 11)


def component_entry(version_text):
    body = head("CComponentDataEntry", 3, 0) + struct.pack("<4i", 1, 2, 3, 4) + text("component")
    body += struct.pack("<4i", 5, 6, 7, 8)
    return body + text("text two") + text("text three") + text(version_text) + text("text five")


def sample_entry(version=(2, 1), name="sample A"):
    body = head("CSampleDataEntry", *version) + struct.pack("<2i", 1, 2) + text(name)
    if version == (2, 1):
        body += date_time(0, 0, 12, 1, 2, 2007) + text("sample text")
    body += struct.pack("<2i", 3, 4)
    if version == (2, 1):
        body += struct.pack("<4i", 5, 6, 7, 8)
    return body + struct.pack("<2i", 9, 10)


def registration_entry(first, second):
    return head("CRegistrationEntry", 1, 0) + struct.pack("<2i", 1, 2) + text(first) + text(second) + text("t3") + text("t4")


# The words of the analysis entry that key the other blocks.
W1, W2, W3, W4, W5, W6 = 11, 12, 13, 14, 15, 16

STANDARD_TABLE = [
    dict(key=100, vtype=2, name="iSourceType", values=("1", "2"), names=("ESI", "APCI")),
    dict(key=101, vtype=2, name="iInstrType", values=("3",), names=("MegaTrap",)),
    dict(key=102, vtype=1, name="capillary", display="Capillary"),
    dict(key=103, vtype=7, name="other type"),
    dict(key=104, vtype=1, name="capillary 2", display="Capillary", module=1),
]


def analysis_blocks(module_kind=1000, module_id=7, table=True, table_fallback=False, values=None,
                    instrument_text="ABC_12 X", component_text=" 3.1 ", entry_version=(2, 1), kind=0):
    """The blocks of one analysis, as session specs for make_yellop.Container."""
    blocks = [dict(btype=262, payload=analysis_entry(entry_version, kind=kind))]
    if module_kind is not None:
        blocks.append(dict(btype=289, keys={1: W3, 2: W4, 3: module_id, 4: module_kind, 5: 1}, payload=b"module"))
    else:
        module_id = 0
    if table:
        payload = var_tab(["acquisition", "acquisition"], STANDARD_TABLE)
        if table_fallback:
            blocks.append(dict(btype=23, keys={1: module_id}, payload=payload, compress=True))
        else:
            blocks.append(dict(btype=315, keys={1: W1, 2: W2, 3: 0, 4: 1010, 5: module_id}, payload=payload,
                               compress=True))
    if values is not None:
        blocks.append(dict(btype=315, keys={1: W1, 2: W2, 3: 0, 4: 1000, 5: module_id}, payload=values))
    if instrument_text is not None:
        blocks.append(dict(btype=275, keys={1: W5, 2: W6, 3: 1, 4: 2}, payload=instrument_entry(instrument_text)))
    if component_text is not None:
        blocks.append(dict(btype=277, keys={1: W5, 2: W6, 3: 1, 4: 1000, 5: 3}, payload=component_entry(component_text)))
    return blocks


def write_record_analyses(container_class, write):
    """The analyses of the record tests: (file name, keyword arguments of analysis_blocks)."""
    full_values = value_record([parameter_item([(100, 2), (101, 3), (102, 1.5)]), instrument_information("Brand X 9000")])
    analyses = {
        "records_full.yep": dict(values=full_values),
        "records_param.yep": dict(module_kind=5000, module_id=8,
                                  values=value_record([parameter_item([(100, 9), (101, 3)])])),
        "records_entry.yep": dict(module_kind=22000, module_id=9, instrument_text="Trap Plus",
                                  component_text="3.1x", values=value_record([item(3, b"\0" * 8)])),
        "records_nomodule.yep": dict(module_kind=None, table_fallback=True),
        "records_notable.yep": dict(table=False),
        "records_badinfo.yep": dict(values=value_record([instrument_information("x", version=2)])),
    }
    for name, options in analyses.items():
        c = container_class()
        c.header()
        c.session(analysis_blocks(**options))
        c.next_word()
        c.finish()
        write(name, c.data)
    c = container_class()
    c.header()
    _, blocks = c.session(analysis_blocks(values=full_values))
    c.next_word()
    c.finish()
    damaged = bytearray(c.data)
    table = next(b for b in blocks if b["type"] == 315 and b["keys"].get(4) == 1010)
    damaged[table["position"] + 48 + 5] ^= 0x20
    write("records_badsum.yep", damaged)


# Spectra: stored headers, profile blocks and peak blocks.

V1, V2, V3, V4, V5 = (0xBFA00000 + n for n in range(1, 6))


def at_least(word, version):
    signed = word - (1 << 32) if word >= 1 << 31 else word
    limit = 0xBFA00000 + version - (1 << 32)
    return signed >= limit


def stored_header(word, time32=0, tic=0.0, number=0, low=0.0, high=0.0, values=(0.0, 0.0, 0.0), ticks=0,
                  parents=(), descriptors=(), v5word=0):
    body = struct.pack("<If", time32, tic)
    if at_least(word, 2):
        body += struct.pack("<iffff", number, low, high, values[0], values[1])
    if word == V2:
        body += struct.pack("<i", -1)
    if at_least(word, 3):
        body += struct.pack("<fIIi", values[2], ticks & 0xFFFFFFFF, ticks >> 32, -1)
        for buffer in (parents, descriptors):
            raw = buffer if isinstance(buffer, bytes) else b"".join(struct.pack("<f", v) for v in buffer)
            body += struct.pack("<I", len(raw)) + raw
    if at_least(word, 5):
        body += struct.pack("<i", v5word)
    return body


def profile_block(first, last, points_per_unit, items, run_length=False):
    head = [0] * 24
    head[1] = 0x80030001 if run_length else 0x10000
    head[12] = 8
    head[18] = points_per_unit
    head[20] = first
    head[21] = last
    body = b"\0" * 8 + b"".join(struct.pack("<i", v) for v in items)
    head[0] = 96 + len(body)
    return struct.pack("<24I", *[h & 0xFFFFFFFF for h in head]) + body


def peak_block(peaks, points_per_unit=10.0, items=()):
    item_bytes = b"".join(items)
    head = bytearray(80)
    struct.pack_into("<i", head, 8, 80)
    struct.pack_into("<i", head, 32, len(item_bytes))
    struct.pack_into("<i", head, 56, len(peaks))
    struct.pack_into("<f", head, 68, points_per_unit)
    return bytes(head) + item_bytes + b"".join(struct.pack("<ff", m, i) for m, i in peaks)


def parent_item_four(values):
    return item(10, struct.pack("<4f", *(list(values) + [0.0] * (4 - len(values)))), 0xBFA0)


def parent_item_counted(values):
    return item(10, struct.pack("<ii", 0, len(values)) + b"".join(struct.pack("<f", v) for v in values), 0xBFA1)


def spectrum_analysis(word, headers, blocks=(), old_summary=False, module_id=7, compress_headers=False):
    """The session specs of an analysis with the given stored headers and spectrum blocks
    {(number, kind): payload}; `word` None stores no value record."""
    values = None if word is None else value_record([parameter_item([(100, 1)])], version_word=word)
    specs = analysis_blocks(module_id=module_id, values=values)
    for n, stored in enumerate(headers):
        if old_summary:
            specs.append(dict(btype=32, keys={1: module_id}, payload=stored, compress=compress_headers))
        else:
            specs.append(dict(btype=316, keys={1: W1, 2: W2, 3: n + 1, 4: 2000, 5: module_id}, payload=stored,
                              compress=compress_headers))
    for (number, kind), payload in blocks:
        specs.append(dict(btype=315, keys={1: W1, 2: W2, 3: number, 4: kind, 5: module_id}, payload=payload,
                          compress=True))
    return specs


def inflating_analysis(headers, header_bytes, profiles=0, profile_bytes=0):
    """An analysis whose small file inflates to far more: `headers` stored headers whose
    descriptor buffers hold `header_bytes` zero bytes each, and `profiles` dense profile
    blocks of `profile_bytes` bytes of zero intensities each, all stored compressed."""
    stored = [stored_header(V5, number=n + 1, ticks=15625 * (n + 1), descriptors=bytes(header_bytes))
              for n in range(headers)]
    points = profile_bytes // 4
    empty = profile_block(1000, 1000 + points - 1, 20, [])
    profile = struct.pack("<I", len(empty) + 4 * points) + empty[4:] + bytes(4 * points)
    blocks = [((n + 1, 2010), profile) for n in range(profiles)]
    return spectrum_analysis(V5, stored, blocks, compress_headers=True)


def spectra_analyses():
    """(file name, session specs) of the spectrum tests."""
    main_headers = [
        stored_header(V5, tic=1500.0, number=1, low=50.0, high=500.0, values=(1.0, 4.0, 5.0), ticks=15625,
                      descriptors=(0.0, 0.0, 1.0, 2.4, 0.0), v5word=51),
        stored_header(V5, tic=900.0, number=2, low=50.0, high=600.0, values=(1.0, 4.5, 5.5), ticks=31250,
                      parents=(500.25, 250.5), descriptors=(0.0, 0.0, 0.6, 1.0, 0.7), v5word=52),
        stored_header(V5, tic=700.0, number=3, ticks=46875, descriptors=(0.0, 0.0, 0.0, 0.0, 0.0)),
        stored_header(V5, tic=600.0, number=4, ticks=62500, descriptors=(0.0, 0.0)),
    ]
    params = parameter_item([(100, 2), (102, 2.5), (999, 5)])
    main_blocks = [
        ((1, 2010), profile_block(100, 104, 10, [1, 2, 3, 4, 5])),
        ((1, 2000), peak_block([(100.5, 10.0), (200.25, 30.0)], items=[params])),
        ((2, 2010), profile_block(100, 104, 10, [5, -103, 7], run_length=True)),
        ((2, 2000), peak_block([(250.5, 8.0)], items=[parent_item_four([123.0])])),
        ((3, 2000), peak_block([(300.0, 1.0)])),
        ((4, 2000), peak_block([(400.0, 2.0)], points_per_unit=0.0)),
    ]
    v2_headers = [stored_header(V2, time32=15625, tic=10.0, number=n) for n in (1, 2, 3)]
    v2_blocks = [
        ((1, 2000), peak_block([(1.0, 1.0)], items=[params, parent_item_four([500.2, 0.0, 300.0])])),
        ((2, 2000), peak_block([(1.0, 1.0)], items=[parent_item_counted([410.5, 205.25, 100.0])])),
    ]
    bad_profile = profile_block(100, 104, 10, [5, -103, 7, 1, 1, 1, 1], run_length=True)
    damaged_blocks = [
        ((1, 2010), bad_profile),
        ((2, 2010), profile_block(100, 99, 10, [])),
        ((3, 2010), profile_block(100, 104, 10, [1, 2])),
        ((4, 2000), peak_block([(1.0, 1.0)])[:-4]),
    ]
    return {
        "spectra.yep": spectrum_analysis(V5, main_headers, main_blocks),
        "spectra_v2.yep": spectrum_analysis(V2, v2_headers, v2_blocks),
        "spectra_damaged.yep": spectrum_analysis(V5, [stored_header(V5, number=n) for n in (1, 2, 3, 4)],
                                                 damaged_blocks),
        "headers_v1.yep": spectrum_analysis(V1, [stored_header(V1, time32=15625 * n, tic=n) for n in (1, 2, 3)]),
        "headers_v0.yep": spectrum_analysis(None, [stored_header(0, ticks=15625, number=9, parents=b"\0" * 7,
                                                                 descriptors=b"\0" * 3)]),
        "headers_v3.yep": spectrum_analysis(V3, [stored_header(V3, time32=15625, ticks=31250, number=4,
                                                               parents=(1.5, 2.5))]),
        "headers_old.yep": spectrum_analysis(V2, [stored_header(V2, number=n) for n in (5, 6)], old_summary=True),
        "headers_none.yep": spectrum_analysis(V5, []),
        "quick_seven.yep": spectrum_analysis(V5, [stored_header(V5, number=n) for n in range(1, 8)]),
        "quick_extension.yep": spectrum_analysis(V5, [stored_header(V5, number=n) for n in range(1, 6)]),
        "headers_inflating.yep": inflating_analysis(8, 256 << 10),
        "profiles_inflating.yep": inflating_analysis(2, 16, profiles=2, profile_bytes=512 << 10),
    }


def extension_file(numbers):
    """An "extension.baf" holding an enhanced MS/MS record for each spectrum number, or None
    when the BAF generator cannot run here."""
    import os
    import sys
    import uuid
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "baf"))
    sys.path.insert(0, os.path.join(here, "..", "zirido"))
    try:
        import make_baf_fixtures as baf
        import make_enhanced_msms as msms
    except ImportError:
        return None
    kind = uuid.UUID("BF94F629-5E79-482A-B9A4-0EE3D67D71AC").bytes_le
    records = []
    for n in numbers:
        data = msms.data([n * 10, 2, 3, 4, 5], [msms.node([1, 2, 3], [[1.0], [2.0], [3.0]])], [(1.0, 2.0)])
        records.append(baf.anonymous_data(n, kind, data))
    return baf.companion(0x6001, uuid.UUID("6f9619ff-8b86-d011-b42d-00c04fc964ff").bytes_le, records)


def write_spectrum_analyses(container_class, folder, write):
    import os
    for name, specs in spectra_analyses().items():
        c = container_class()
        c.header()
        c.session(specs)
        c.next_word()
        c.finish()
        write(name, c.data)
    extension = extension_file((2, 5))
    if extension is None:
        return
    for sub in ("ext", "badext"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    c = container_class()
    c.header()
    c.session(spectra_analyses()["quick_extension.yep"])
    c.next_word()
    c.finish()
    write("ext/analysis.yep", c.data)
    write("ext/extension.baf", extension)
    write("badext/analysis.yep", c.data)
    write("badext/extension.baf", b"not an extension file")


# Whole analyses for the analysis reader: meta-information entries and spectra.

def method_entry(version=(3, 1), name="Standard.m"):
    body = head("CMethodDataEntry", *version) + struct.pack("<3i", 1, 2, 3) + text("method") + text(name)
    body += date_time(0, 0, 9, 1, 1, 2006) + struct.pack("<4i", 4, 5, 6, 7) + text("third") + struct.pack("<i", 8)
    body += struct.pack("<3?", True, False, True)
    if version == (3, 1):
        body += struct.pack("<?", True)
    return body + struct.pack("<?", True) + struct.pack("<6i", 9, 10, 11, 12, 13, 14)


def user_entry(key, name):
    body = head("CUserEntry", 1, 0) + struct.pack("<3i", key[0], key[1], 0) + text(name) + text("a") + text("b")
    return body + struct.pack("<2i", 1, 2)


# Word n of the standard analysis entry is n + 10.
def word(n):
    return n + 10


def meta_blocks(method_version=(3, 1), users=True, sample=True, registration=True):
    blocks = [dict(btype=281, keys={1: word(3), 2: word(4), 3: 1, 4: 2}, payload=method_entry(method_version))]
    if users:
        blocks += [
            dict(btype=257, keys={1: 1}, payload=user_entry((1, 2), "someone else")),
            dict(btype=257, keys={1: 2}, payload=user_entry((word(13), word(14)), "first operator")),
            dict(btype=257, keys={1: 3}, payload=user_entry((word(13), word(14)), "second operator")),
        ]
    if registration:
        blocks.append(dict(btype=310, keys={1: 1, 2: 2, 3: 3, 4: word(21), 5: word(22)},
                           payload=registration_entry("Control 3.1", "Build 42")))
    if sample:
        blocks.append(dict(btype=293, keys={1: word(7), 2: word(8), 3: 1, 4: 2, 5: 3}, payload=sample_entry()))
    return blocks


def run_spectra(count, ms2_every=2, points=200):
    """Headers and compressed blocks of `count` spectra, every `ms2_every`-th one MS/MS:
    spectrum n (from 1) at n * 15625 ticks, profile F = 1000 + n, 20 points per unit."""
    headers, blocks = [], []
    for n in range(1, count + 1):
        ms2 = ms2_every and n % ms2_every == 0
        parents = (400.0 + n / 4,) if ms2 else ()
        headers.append(stored_header(V5, tic=100.0 * n, number=n, low=50.0, high=2000.0, ticks=15625 * n,
                                     parents=parents, descriptors=(0.0, 0.0, 1.0, 0.0)))
        first = 1000 + n
        intensities = [(j * 37 + n) % 1000 for j in range(points)]
        blocks.append(((n, 2010), profile_block(first, first + points - 1, 20, intensities)))
        peaks = [(100.0 + n + k, 10.0 * (k + 1)) for k in range(5)]
        blocks.append(((n, 2000), peak_block(peaks, points_per_unit=20.0)))
    return headers, blocks


def reader_analysis(headers=(), blocks=(), entry_version=(2, 1), kind=0, meta=None):
    specs = spectrum_analysis(V5, list(headers), list(blocks))
    specs[0] = dict(btype=262, payload=analysis_entry(entry_version, kind=kind))
    return specs + (meta if meta is not None else meta_blocks())


def write_reader_analyses(container_class, folder):
    import os

    def put(name, specs, damage=None):
        c = container_class()
        c.header()
        _, blocks = c.session(specs)
        c.next_word()
        c.finish()
        data = bytearray(c.data)
        if damage:
            damage(data, blocks)
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(bytes(data))

    headers, blocks = run_spectra(6)
    put("run1.d/analysis.yep", reader_analysis(headers, blocks, kind=2))

    def flip_profile(data, placed):
        block = next(b for b in placed if b["type"] == 315 and b["keys"].get(4) == 2010 and b["keys"].get(3) == 2)
        data[block["position"] + 48 + 20] ^= 0x01

    put("altered.d/analysis.yep", reader_analysis(headers, blocks), damage=flip_profile)
    one_header, one_block = run_spectra(1)
    put("one.d/analysis.yep", reader_analysis(one_header, one_block, kind=0))
    put("none.d/analysis.yep", reader_analysis(entry_version=(2, 0), kind=2))
    same = [stored_header(V5, number=n, ticks=15625 * (1 if n < 3 else 2)) for n in (1, 2, 3)]
    put("sametime.d/analysis.yep", reader_analysis(same))
    put("sparse.d/analysis.yep", reader_analysis(meta=meta_blocks(users=False, sample=False, registration=False)))
    put("badmethod.d/analysis.yep", reader_analysis(meta=meta_blocks(method_version=(3, 2))))
    for sub in ("m1.d", "m2.d", "m3.d"):
        put(sub + "/analysis.yep", reader_analysis())
    os.makedirs(os.path.join(folder, "m1.d", "x.ms"), exist_ok=True)
    os.makedirs(os.path.join(folder, "m2.d", "z.m"), exist_ok=True)
    for name in ("m1.d/y.m", "m3.d/a.ms", "m3.d/b.m"):
        with open(os.path.join(folder, name), "w") as out:
            out.write("file")

    def flip_entry(data, placed):
        data[placed[0]["position"] + 48 + 30] ^= 0x01

    put("badentry.d/analysis.yep", reader_analysis(), damage=flip_entry)
    wrong_magic = reader_analysis()
    wrong_magic[0] = dict(btype=262, payload=b"\x01\x02\x03\x04" + analysis_entry()[4:])
    put("badmagic.d/analysis.yep", wrong_magic)
    os.makedirs(os.path.join(folder, "nofile.d"), exist_ok=True)


def write_bench_analysis(container_class, folder, count, points=500):
    """A large analysis for the benchmark: `count` spectra with compressed blocks in
    folder/bench.d/analysis.yep, and folder/bench.blocks listing (position, stored length)
    of every spectrum block as u32 pairs."""
    import os
    headers, blocks = run_spectra(count, ms2_every=2, points=points)
    c = container_class()
    c.header()
    _, placed = c.session(reader_analysis(headers, blocks))
    c.next_word()
    c.finish()
    os.makedirs(os.path.join(folder, "bench.d"), exist_ok=True)
    with open(os.path.join(folder, "bench.d", "analysis.yep"), "wb") as out:
        out.write(bytes(c.data))
    with open(os.path.join(folder, "bench.blocks"), "wb") as out:
        for b in placed:
            if b["type"] == 315 and b["keys"].get(4) in (2000, 2010):
                stored = struct.unpack_from("<I", c.data, b["position"] + 4)[0]
                out.write(struct.pack("<II", b["position"], stored))
