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
