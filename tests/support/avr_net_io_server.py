"""A scripted Ethernet I/O board for the board driver's tests, on 127.0.0.1.

Usage: avr_net_io_server.py LOGFILE
Takes one request per read (the driver sends the next only after the answer)
and answers it with one line: "SETPORT n.v" with "ACK", "GETPORT n" with the
input's level, "GETADC n" with the converter's value. Each request is
appended to LOGFILE before it is answered. Prints "PORT <n>" once it
listens; ends when stdin closes."""
import socket
import sys
import threading

INPUTS = {1: "1", 2: "0", 3: "1", 4: "0"}
ADC = {1: "1023", 2: "512", 3: "0", 4: "no number"}


def answer(request):
    words = request.split()
    if len(words) == 2 and words[0] == "SETPORT":
        return "ACK"
    if len(words) == 2 and words[0] == "GETPORT":
        return INPUTS.get(int(words[1]), "?")
    if len(words) == 2 and words[0] == "GETADC":
        return ADC.get(int(words[1]), "?")
    return "ERR"


def serve(conn, log):
    with conn:
        while True:
            data = conn.recv(256)
            if not data:
                return
            request = data.decode("ascii", "replace")
            with open(log, "a") as f:
                f.write(request + "\n")
            conn.sendall((answer(request) + "\r\n").encode())


def main():
    log = sys.argv[1]
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(4)

    def accept():
        while True:
            conn, _ = s.accept()
            threading.Thread(target=serve, args=(conn, log), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    print("PORT %d" % s.getsockname()[1], flush=True)
    sys.stdin.read()


main()
