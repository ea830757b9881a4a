# An ODBC client in Python through the driver manager: pyodbc connects by data source and by
# connection string, asks the driver's information and shows the driver's errors; ctypes on
# unixODBC's installer library adds, changes and removes a data source.
# Arguments: data source, connect address, user, password.
import ctypes
import subprocess
import sys

import pyodbc

dsn, address, user, password = sys.argv[1:5]
pyodbc.pooling = False

def show(label, f):
    try:
        result = f()
        print(label + ": " + str(result))
    except pyodbc.Error as e:
        print(label + ": " + e.args[0] + " " + e.args[1].split(" (SQL")[0])

def info(cnxn):
    names = ["SQL_DRIVER_NAME", "SQL_DRIVER_VER", "SQL_DRIVER_ODBC_VER", "SQL_DBMS_NAME", "SQL_DBMS_VER",
             "SQL_DATA_SOURCE_NAME", "SQL_USER_NAME", "SQL_SEARCH_PATTERN_ESCAPE"]
    return "|".join(str(cnxn.getinfo(getattr(pyodbc, n))) for n in names)

def by_dsn():
    cnxn = pyodbc.connect("DSN=%s;UID=%s;PWD=%s" % (dsn, user, password))
    text = info(cnxn)
    cnxn.close()
    return text

def by_string():
    cnxn = pyodbc.connect("DRIVER={TARNODBC};CONNECT=%s;UID=%s;PWD=%s" % (address, user, password))
    text = info(cnxn)
    cnxn.close()
    return text

def twice():
    first = pyodbc.connect("DSN=%s;UID=%s;PWD=%s" % (dsn, user, password))
    try:
        pyodbc.connect("DSN=%s;UID=%s;PWD=%s" % (dsn, user, password))
    finally:
        first.close()

def by_dsn_named(name):
    cnxn = pyodbc.connect("DSN=%s;UID=%s;PWD=%s" % (name, user, password))
    text = cnxn.getinfo(pyodbc.SQL_DATA_SOURCE_NAME)
    cnxn.close()
    return text

def entries(name):
    out = subprocess.run(["odbcinst", "-q", "-s", "-n", name], capture_output=True, text=True).stdout
    return ";".join(l for l in out.splitlines() if l)

show("dsn", by_dsn)
show("string", by_string)
show("second", twice)
show("wrong", lambda: pyodbc.connect("DSN=%s;UID=%s;PWD=wrong-password" % (dsn, user)))

inst = ctypes.CDLL("libodbcinst.so.2")
inst.SQLConfigDataSource.argtypes = [ctypes.c_void_p, ctypes.c_ushort, ctypes.c_char_p, ctypes.c_char_p]
def config(request, attributes):
    return inst.SQLConfigDataSource(None, request, b"TARNODBC", attributes.encode() + b"\0\0")
print("add: %d" % config(1, "DSN=PYDSN\0Connect=" + address + "\0Description=from python"))
print("entries: " + entries("PYDSN"))
show("added", lambda: by_dsn_named("PYDSN"))
print("change: %d" % config(2, "DSN=PYDSN\0LoginTimeout=4"))
print("entries: " + entries("PYDSN"))
print("remove without name: %d" % config(3, "Connect=x"))
print("remove: %d" % config(3, "DSN=PYDSN"))
print("entries: " + entries("PYDSN"))
