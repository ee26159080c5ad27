"""A hostile FTP server for the FTP tests: one client at a time on a loopback port, which it prints
as "PORT <n>" once it listens; runs until it is killed. It logs anyone in and answers the commands
a download needs, behaving as MODE says:

  hostile_ftp_server.py MODE

  trickle-reply   the greeting comes one byte every 5 seconds
  trickle-data    a download sends one byte every 5 seconds
  endless         a download never ends (SIZE is not answered)
  huge            SIZE announces 3 GiB
  silent-after-1m a download sends 1 MB, then nothing more on either connection
"""
import socket
import sys
import threading
import time

MODE = sys.argv[1]
SLOW = 5


def send_slowly(conn, data):
    for i in range(len(data)):
        conn.sendall(data[i:i + 1])
        time.sleep(SLOW)


def serve_download(listener, control):
    data, _ = listener.accept()
    control.sendall(b"150 Here it comes.\r\n")
    if MODE == "trickle-data":
        send_slowly(data, b"x" * 1000)
    elif MODE == "endless":
        block = b"\0" * 65536
        try:
            while True:
                data.sendall(block)
        except OSError:
            control.sendall(b"426 Transfer aborted.\r\n")
            return
    elif MODE == "silent-after-1m":
        data.sendall(b"y" * (1 << 20))
        time.sleep(3600)
    data.sendall(b"file")
    data.close()
    control.sendall(b"226 Done.\r\n")


def serve(control):
    greeting = b"220 Hostile server ready.\r\n"
    if MODE == "trickle-reply":
        send_slowly(control, greeting)
    else:
        control.sendall(greeting)
    listener = None
    for line in control.makefile("rb"):
        words = line.decode("latin-1").strip().split(" ", 1)
        command = words[0].upper()
        if command == "USER":
            control.sendall(b"331 Password?\r\n")
        elif command == "PASS":
            control.sendall(b"230 Welcome.\r\n")
        elif command == "PWD":
            control.sendall(b'257 "/" is the folder.\r\n')
        elif command in ("CWD", "TYPE", "NOOP"):
            control.sendall(b"200 OK.\r\n")
        elif command == "SIZE":
            if MODE == "huge":
                control.sendall(b"213 3221225472\r\n")
            elif MODE == "endless":
                control.sendall(b"550 Size unknown.\r\n")
            else:
                control.sendall(b"213 4\r\n")
        elif command == "EPSV":
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            control.sendall(b"229 Passive (|||%d|)\r\n" % listener.getsockname()[1])
        elif command == "LIST":
            data, _ = listener.accept()
            control.sendall(b"150 Listing.\r\n")
            data.close()
            control.sendall(b"226 Done.\r\n")
        elif command == "RETR":
            serve_download(listener, control)
        elif command == "QUIT":
            control.sendall(b"221 Bye.\r\n")
            break
        else:
            control.sendall(b"502 Not here.\r\n")
    control.close()


def main():
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(4)
    print("PORT %d" % server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=lambda: run(conn), daemon=True).start()


def run(conn):
    try:
        serve(conn)
    except OSError:
        pass


if __name__ == "__main__":
    main()
