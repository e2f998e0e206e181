#!/usr/bin/env python3
"""Every level's start in one picture: a row per mode, a tile per level.

    tools/contact_sheet.py [BINARY] [OUT.png]

Plays each level of the gameplay scene in the window past its intro (the
loading screen, the cutscene if it has one, the objective dialog closed),
takes a screenshot and puts them together with ImageMagick's montage.
Without a display it runs itself under Xvfb at 1280x720. The shots stay in
a temporary folder whose name it prints, to be looked at one by one.
"""
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODES = [("Parking", "parking"), ("Road", "road"), ("House", "house"),
         ("Destructable", "destructable")]
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"  # the game's own font
LOADING_SECONDS = 3.5  # the loading screen before a level's intro


def level_files():
    """(mode title, mode flag, [prefab path, ...]) in the gameplay scene's order."""
    with open(os.path.join(ROOT, "assets/scenes/gameplay.json")) as f:
        scene = json.load(f)
    levels = next(o for o in scene["objects"] if o.get("name") == "Levels")
    by_name = {c["name"]: c for c in levels.get("children", [])}
    for title, flag in MODES:
        children = by_name.get(title, {}).get("children", [])
        yield title, flag, [c["prefab"] for c in children if "prefab" in c]


def intro_seconds(prefab):
    with open(os.path.join(ROOT, "assets/prefabs", prefab)) as f:
        level = json.load(f)
    model = level.get("components", [{}])[0]
    cutscene = model.get("cutSceneDuration", 0) if model.get("containsCutScene") else 0
    return LOADING_SECONDS + cutscene + 0.5


def shoot(binary, work, flag, index, prefab):
    shot = os.path.join(work, f"{flag}_{index}.png")
    script = os.path.join(work, f"{flag}_{index}.script")
    with open(script, "w") as f:
        f.write(f"wait {intro_seconds(prefab)}\n"
                "click /UI/ObjectiveDialog/CloseButton\n"
                "wait 1.5\n"
                f"screenshot {shot}\n")
    data = tempfile.mkdtemp(dir=work)
    run = subprocess.run([binary, "--scene", "4", "--mode", flag, "--level", str(index),
                          "--seed", "1", "--data-dir", data, "--script", script],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0 or not os.path.exists(shot):
        print(f"{flag} level {index}: no picture (exit {run.returncode})\n{run.stdout[-600:]}")
        return None
    return shot


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/debug/sitework")
    out = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "docs/levels.png")
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24",
                               sys.executable, os.path.abspath(__file__), binary, out])
    work = tempfile.mkdtemp(prefix="contact_sheet.")
    tiles, columns = [], 0
    for title, flag, prefabs in level_files():
        columns = max(columns, len(prefabs))
        row = []
        for index, prefab in enumerate(prefabs):
            shot = shoot(binary, work, flag, index, prefab)
            row += ["-label", f"{title} {index + 1}", shot or "xc:#402020"]
        tiles.append(row)
    args = ["montage"]
    for row in tiles:
        args += row
        # Pad short rows so each mode starts its own row.
        args += ["-label", "", "xc:none"] * (columns - len(row) // 3)
    args += ["-tile", f"{columns}x", "-geometry", "320x180+4+4", "-background", "#1c1c1c",
             "-fill", "#e0e0e0", "-font", FONT, "-pointsize", "14", "-depth", "8", out]
    subprocess.run(args, check=True)
    print(f"{out} ({sum(len(r) // 3 for r in tiles)} levels; shots in {work})")


if __name__ == "__main__":
    main()
