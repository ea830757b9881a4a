"""A caller of libqelif.so from Python: the functions and the callback are declared here
from the interface's description (every "long" a 32-bit integer), not from the C header.

Usage: QELIF_PASSWORD=... python3 ctypes_caller.py LIBRARY CONNECTSTRING USER
Prints one line per step: "NAME: RESULT|STATUSNO|STATUSTEXT|EXTRA".
"""
import ctypes
import os
import sys

i32 = ctypes.c_int32
CALLBACK = ctypes.CFUNCTYPE(None, i32, i32, i32)

lib = ctypes.CDLL(sys.argv[1])
lib.TQEL_ConnectByIP.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, i32, CALLBACK,
                                 ctypes.POINTER(i32), ctypes.c_char_p]
lib.TQEL_ConnectByIP.restype = i32
lib.TQEL_Disconnect.argtypes = [i32]
lib.TQEL_Disconnect.restype = i32
lib.TQEL_GetLastStatusNo.argtypes = []
lib.TQEL_GetLastStatusNo.restype = i32
lib.TQEL_GetLastStatusMsg.argtypes = []
lib.TQEL_GetLastStatusMsg.restype = ctypes.c_char_p

connect_string = sys.argv[2].encode()
user = sys.argv[3].encode()
password = os.environ["QELIF_PASSWORD"].encode()
events = []
callback = CALLBACK(lambda handle, kind, event: events.append((handle, kind, event)))


def status():
    return "%d|%s" % (lib.TQEL_GetLastStatusNo(), lib.TQEL_GetLastStatusMsg().decode())


def connect(secret):
    handle = i32(0)
    error_text = ctypes.create_string_buffer(303)
    rc = lib.TQEL_ConnectByIP(connect_string, user, secret, 30, callback, ctypes.byref(handle), error_text)
    return rc, handle.value, error_text.value.decode()


rc, handle, error_text = connect(b"x" + password)
print("rejected: %d|%s|%s" % (rc, status(), error_text))
rc, handle, error_text = connect(password)
print("connected: %d|%s|%d" % (rc, status(), handle))
print("disconnected: %d|%s|%d" % (lib.TQEL_Disconnect(handle), status(), len(events)))
print("again: %d|%s" % (lib.TQEL_Disconnect(handle), status()))
