#!/usr/bin/python3
"""Writes enhanced MS/MS fixtures byte by byte from the stored layouts (little-endian):
a list is the "CArray" tag 0xBFA00001, a 4-byte count and the elements; a version is two
16-bit numbers; tags are the magic numbers of their names.

    make_enhanced_msms.py OUTPUT_FOLDER
"""
import struct
import sys


def magic(name):
    h = 0
    for b in name.encode():
        h ^= b
        h = (((h & 0x7FFF) << 1) | 1) if h >= 0x8000 else (h << 1)
    return (((h | 0xFBFA0000) << 4) & 0xFFFFFFFF) ^ len(name)


CARRAY = 0xBFA00001


def u32(v):
    return struct.pack('<I', v)


def i32(v):
    return struct.pack('<i', v)


def version(major, minor):
    return struct.pack('<HH', major, minor)


def array(items):
    return u32(CARRAY) + u32(len(items)) + b''.join(items)


def floats(values):
    return array([struct.pack('<f', v) for v in values])


def doubles(values):
    return array([struct.pack('<d', v) for v in values])


def node(numbers, lists, old=False):
    body = u32(magic('EnhancedMSMSDataNode')) + version(1, 0 if old else 1)
    for number, values in zip(numbers, lists):
        body += i32(number) + (doubles(values) if old else floats(values))
    return body


def data(header, nodes, pairs):
    return (u32(magic('EnhancedMSMS')) + version(1, 1) + b''.join(i32(v) for v in header) + array(nodes) +
            array([struct.pack('<ff', a, b) for a, b in pairs]))


def data_ex(ver, header, lists):
    body = u32(magic('EnhancedMSMSDataEx')) + version(*ver)
    if ver < (1, 0):
        return body
    ints = lambda values: array([i32(v) for v in values])
    nested = lambda values: array([floats(v) for v in values])
    body += b''.join(i32(v) for v in header)
    body += ints(lists[0]) + nested(lists[1]) + ints(lists[2]) + nested(lists[3]) + ints(lists[4]) + nested(lists[5])
    body += array([struct.pack('<ff', a, b) for a, b in lists[6]])
    return body


def main(folder):
    fixtures = {
        # the older form: only the node list
        'older_form.bin': array([node([1, 2, 3], [[0.5], [], [1.5, 2.5]])]),
        # a node stored as version 1.0 with doubles
        'node_v10.bin': array([node([7, 8, 9], [[0.1], [0.25], []], old=True)]),
        'current_form.bin': data([1, 2, 3, 4, 5],
                                 [node([10, 11, 12], [[1.0], [2.0, 3.0], []]),
                                  node([20, 21, 22], [[], [4.0], [5.0]])],
                                 [(0.5, 1.5), (2.5, 3.5)]),
        'bad_node_version.bin': array([u32(magic('EnhancedMSMSDataNode')) + version(2, 0)]),
        'data_ex_v09.bin': data_ex((0, 9), None, None),
        'data_ex_v10.bin': data_ex((1, 0), [1, 2, 3, 4, 5],
                                   [[1, 2], [[0.5], []], [3, 4], [[], [1.5]], [5, 6], [[2.5], [3.5]],
                                    [(1.0, 2.0)]]),
    }
    for name, content in fixtures.items():
        with open(folder + '/' + name, 'wb') as out:
            out.write(content)


if __name__ == '__main__':
    main(sys.argv[1])
