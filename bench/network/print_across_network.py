#!/usr/bin/env python3
"""The summary with label details printed by kevra-host, start to exit, from
a host database file and from a PostgreSQL server reached over its local
socket, over TCP on loopback, and over TCP through a delay line that adds
DELAY milliseconds each way (a server in the next building). The four are
run in turn in every round, so they share the machine's load; the report is
the median of each and the ratios the goals speak of.

    print_across_network.py BUILD [--products N] [--reads N] [--rounds N]
                            [--delay MS] [--keep DIR]

BUILD is a build folder (its bin/kevra-host; with bin/sumario_bench the
hand-written lower bound of the same report is timed in every round too). The script starts a throwaway
PostgreSQL cluster of its own (scripts/pg-cluster), lets it listen on a free
loopback port besides its socket, and stops it at the end whatever happens.
Every print's PDF must have the same text (apart from the date of issue) as
the print from the file, or the run fails.
"""

import argparse
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
PG_BIN = os.environ.get("KEVRA_PG_BIN", "/usr/lib/postgresql/15/bin")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def server_command(cluster, args):
    """Runs a server program as the cluster's owner."""
    if os.getuid() == 0:
        args = ["runuser", "-u", os.environ.get("KEVRA_PG_OS_USER", "nobody"), "--"] + args
    subprocess.run(args, cwd=cluster, check=True, stdout=subprocess.DEVNULL)


def pdf_text(pdf):
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True).stdout.decode()
    return re.sub(r"(Emissão:\s+)\d\d/\d\d/\d{4}", r"\1dd/mm/aaaa", text)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--products", type=int, default=2000)
    parser.add_argument("--reads", type=int, default=200000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--delay", type=float, default=1.0)
    parser.add_argument("--keep", help="keep the PDFs of the last round in this folder")
    parser.add_argument("--no-bound", action="store_true", help="do not time the lower bound (older builds)")
    options = parser.parse_args()
    host = os.path.join(os.path.abspath(options.build), "bin", "kevra-host")
    if not os.access(host, os.X_OK):
        sys.exit(f"no {host}")

    work = tempfile.mkdtemp(prefix="kevra-net.")
    os.chmod(work, 0o711)
    cluster_dir = os.path.join(work, "pg")
    delayline = None
    started = False
    try:
        uri = subprocess.run([os.path.join(SOURCE, "scripts", "pg-cluster"), "start", cluster_dir], check=True,
                             capture_output=True, text=True).stdout.strip()
        started = True
        cluster = os.path.join(cluster_dir, "cluster")
        env = dict(os.environ, PGPASSFILE=os.path.join(cluster_dir, "pgpass"))
        # TCP on loopback besides the socket.
        port = free_port()
        with open(os.path.join(cluster, "data", "postgresql.conf"), "a") as conf:
            conf.write(f"listen_addresses = '127.0.0.1'\nport = {port}\n")
        with open(os.path.join(cluster, "data", "pg_hba.conf"), "a") as hba:
            hba.write("host all all 127.0.0.1/32 scram-sha-256\n")
        server_command(cluster, [os.path.join(PG_BIN, "pg_ctl"), "-D", os.path.join(cluster, "data"), "-l",
                                 os.path.join(cluster, "server.log"), "-w", "-t", "60", "restart"])
        subprocess.run([os.path.join(PG_BIN, "psql"), "-q", "-v", "ON_ERROR_STOP=1", "-d",
                        f"postgresql:///postgres?host={cluster}&port={port}&user=kevra_admin", "-c",
                        "CREATE DATABASE kevra_bench ENCODING 'UTF8' TEMPLATE template0"], check=True, env=env)
        socket_uri = f"postgresql:///kevra_bench?host={cluster}&port={port}&user=kevra_admin"
        tcp_uri = f"postgresql://127.0.0.1:{port}/kevra_bench?user=kevra_admin"
        delay_port = free_port()
        delayline = subprocess.Popen([sys.executable, os.path.join(HERE, "delayline.py"), str(delay_port), str(port),
                                      str(options.delay)], stdout=subprocess.PIPE, text=True)
        if delayline.stdout.readline().strip() != "ready":
            sys.exit("the delay line did not start")
        delay_uri = f"postgresql://127.0.0.1:{delay_port}/kevra_bench?user=kevra_admin"

        settings = os.path.join(work, "kevra.ini")
        alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
        password = "".join(alphabet[b % 36] for b in os.urandom(16))
        role_password = "".join(alphabet[b % 36] for b in os.urandom(29))
        fd = os.open(settings, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(f"[Conexao]\nUSER NAME=ESTOQUE_BENCH\nPASSWORD={password}\nDEFAULT COMPANY=1\n"
                    f"[Papel]\nKEVRA_USER={role_password}\n")
        database_file = os.path.join(work, "sintetico.db")
        for location in (database_file, socket_uri):
            subprocess.run([host, "init-db", location, "--synthetic", str(options.products), str(options.reads),
                            "--settings", settings, "--quiet"], check=True, env=env)

        targets = [("SQLite", database_file), ("PostgreSQL, socket", socket_uri), ("PostgreSQL, TCP", tcp_uri),
                   (f"PostgreSQL, TCP + {options.delay:g} ms each way", delay_uri)]
        walls = {name: [] for name, _ in targets}
        bench = os.path.join(os.path.abspath(options.build), "bin", "sumario_bench")
        lower = []
        reference = None
        for round_ in range(options.rounds):
            for name, location in targets:
                pdf = os.path.join(work, f"sumario-{len(walls[name])}-{targets.index((name, location))}.pdf")
                begin = time.monotonic()
                subprocess.run([host, "print", location, "--settings", settings, "--inventario", "1", "--detalhes",
                                "--pdf", pdf, "--quiet"], check=True, env=env)
                walls[name].append((time.monotonic() - begin) * 1000.0)
                # The text is compared in the first and the last round (it
                # takes longer to extract than to print).
                if round_ in (0, options.rounds - 1):
                    text = pdf_text(pdf)
                    if reference is None:
                        reference = text
                    elif text != reference:
                        sys.exit(f"{name}: the PDF's text differs from the first print's")
                if options.keep and round_ == options.rounds - 1:
                    os.makedirs(options.keep, exist_ok=True)
                    shutil.copy(pdf, os.path.join(options.keep, f"sumario-{targets.index((name, location))}.pdf"))
                os.remove(pdf)
            if not options.no_bound and os.access(bench, os.X_OK):
                out = subprocess.run([bench, "--limite", database_file], check=True, capture_output=True,
                                     text=True).stdout
                lower.append(float(re.search(r"LIMITE ([0-9.]+)", out).group(1)))
            print(f"round {round_ + 1}: " + ", ".join(f"{n} {walls[n][-1]:.0f} ms" for n, _ in targets), flush=True)

        pages = len(reference.split("\f")) - 1 if reference else 0
        print(f"\nkevra-host print, {options.products} products / {options.reads} reads, label details, "
              f"{pages} pages; whole process, {options.rounds} interleaved rounds")
        medians = {name: statistics.median(walls[name]) for name, _ in targets}
        for name, _ in targets:
            print(f"  {name:<36} median {medians[name]:8.0f} ms  (min {min(walls[name]):.0f}, max {max(walls[name]):.0f})")
        names = [n for n, _ in targets]
        print(f"  PostgreSQL socket / SQLite              {medians[names[1]] / medians[names[0]]:.2f}  [goal <= 1.3]")
        print(f"  PostgreSQL TCP / SQLite                 {medians[names[2]] / medians[names[0]]:.2f}")
        print(f"  delay line / TCP                        {medians[names[3]] / medians[names[2]]:.2f}  [goal <= 1.3]")
        print(f"  delay line / SQLite                     {medians[names[3]] / medians[names[0]]:.2f}")
        if lower:
            bound = statistics.median(lower)
            print(f"  lower bound (hand-written SQL, sumario_bench --limite) median {bound:.0f} ms")
            print(f"  SQLite whole process / lower bound      {medians[names[0]] / bound:.2f}  [goal <= 3]")
    finally:
        if delayline:
            delayline.terminate()
            delayline.wait()
        if started:
            subprocess.run([os.path.join(SOURCE, "scripts", "pg-cluster"), "stop", cluster_dir])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
