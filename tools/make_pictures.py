#!/usr/bin/env python3
"""Draws the installer's page pictures and its icon into res/pictures/.

    welcome.bmp   492 x 310, 24-bit: the Welcome page (the whole page is this picture)
    complete.bmp  492 x 310, 24-bit: the Complete page
    header.bmp     64 x 64,  24-bit: the mark at the right of the header band
    setup.ico     16, 32 and 48 pixels, 32-bit BMP entries: the program's icon

The outputs are committed (res/pictures/README.md); run this script again after a
change here. It needs Pillow and the DejaVu fonts (python3-pil, fonts-dejavu-core)
and draws everything from fixed coordinates, so the same versions give the same bytes.

    python3 tools/make_pictures.py [output-folder]
"""
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
NAVY = (11, 37, 69)
TEAL = (19, 103, 138)
AMBER = (242, 165, 65)
INK = (32, 38, 46)
GREY = (96, 104, 112)

WELCOME_TEXT = [
    "This wizard will install Tallymar 6, the construction estimating "
    "system from Corvane, on your computer.",
    "It is recommended that you close all other applications before continuing.",
    "Click Next to continue, or Cancel to exit Setup.",
]
COMPLETE_TEXT = [
    "Tallymar 6 has been installed on your computer.",
    "You can start it from the Tallymar 6 shortcut on the desktop or in the Start menu. "
    "Price book libraries are added from within the program.",
    "Click Close to exit Setup.",
]


def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def vertical_gradient(size, top, bottom):
    width, height = size
    img = Image.new("RGB", size)
    draw = ImageDraw.Draw(img)
    for y in range(height):
        draw.line([(0, y), (width, y)], fill=blend(top, bottom, y / max(1, height - 1)))
    return img


def draw_mark(size, background=None):
    """The Tallymar mark: a rounded tile with rising estimate bars and a roof line."""
    scale = 4  # drawn large and reduced, for smooth edges
    big = size * scale
    tile = vertical_gradient((big, big), TEAL, NAVY).convert("RGBA")
    mask = Image.new("L", (big, big), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, big - 1, big - 1], radius=big // 5, fill=255)
    draw = ImageDraw.Draw(tile)
    unit = big / 16
    # Three bars of an estimate growing to the right, the last one in the accent colour.
    for i, height in enumerate((5, 7.5, 10)):
        x0 = unit * (3 + i * 3.6)
        colour = AMBER if i == 2 else (255, 255, 255)
        draw.rectangle([x0, unit * (13.5 - height), x0 + unit * 2.6, unit * 13.5], fill=colour)
    # A roof line over the bars: a building's outline.
    draw.line([(unit * 2, unit * 6.5), (unit * 8, unit * 2.2), (unit * 14, unit * 6.5)],
              fill=(255, 255, 255), width=max(1, round(unit * 0.9)), joint="curve")
    tile.putalpha(mask)
    tile = tile.resize((size, size), Image.LANCZOS)
    if background is None:
        return tile
    out = Image.new("RGB", (size, size), background)
    out.paste(tile, (0, 0), tile)
    return out


def wrap(draw, text, face, width):
    lines, line = [], ""
    for word in text.split():
        trial = word if not line else line + " " + word
        if draw.textlength(trial, font=face) <= width:
            line = trial
        else:
            lines.append(line)
            line = word
    if line:
        lines.append(line)
    return lines


def side_panel(height):
    """The left band of the two full-page pictures: gradient, drawing grid, mark, name."""
    width = 164
    panel = vertical_gradient((width, height), NAVY, TEAL)
    draw = ImageDraw.Draw(panel, "RGBA")
    # A faint drawing-office grid, as on a plan.
    for x in range(0, width, 12):
        draw.line([(x, 0), (x, height)], fill=(255, 255, 255, 18))
    for y in range(0, height, 12):
        draw.line([(0, y), (width, y)], fill=(255, 255, 255, 18))
    # A skyline of buildings along the bottom.
    skyline = [(8, 58), (30, 92), (58, 70), (86, 120), (112, 84), (136, 104)]
    for x, h in skyline:
        draw.rectangle([x, height - h, x + 22, height], fill=(255, 255, 255, 34))
        for wy in range(height - h + 8, height - 6, 10):
            draw.rectangle([x + 5, wy, x + 8, wy + 4], fill=(255, 255, 255, 60))
            draw.rectangle([x + 14, wy, x + 17, wy + 4], fill=(255, 255, 255, 60))
    mark = draw_mark(48)
    panel.paste(mark, (22, 26), mark)
    name_face = font("DejaVuSans-Bold.ttf", 21)
    draw.text((22, 85), "Tallymar", font=name_face, fill=(255, 255, 255))
    draw.text((22 + draw.textlength("Tallymar", font=name_face) + 5, 78), "6",
              font=font("DejaVuSans-Bold.ttf", 30), fill=AMBER)
    draw.text((22, 114), "Construction", font=font("DejaVuSans.ttf", 11), fill=(220, 232, 240))
    draw.text((22, 128), "Estimating System", font=font("DejaVuSans.ttf", 11), fill=(220, 232, 240))
    draw.line([(22, 150), (142, 150)], fill=AMBER, width=2)
    draw.text((22, 156), "CORVANE", font=font("DejaVuSans-Bold.ttf", 10), fill=(255, 255, 255, 200))
    return panel


def page_picture(title, paragraphs):
    width, height = 492, 310
    img = Image.new("RGB", (width, height), (255, 255, 255))
    img.paste(side_panel(height), (0, 0))
    draw = ImageDraw.Draw(img)
    left, text_width = 184, width - 184 - 20
    title_face = font("DejaVuSans-Bold.ttf", 16)
    body_face = font("DejaVuSans.ttf", 11)
    y = 26
    for line in wrap(draw, title, title_face, text_width):
        draw.text((left, y), line, font=title_face, fill=NAVY)
        y += 22
    y += 14
    for paragraph in paragraphs:
        for line in wrap(draw, paragraph, body_face, text_width):
            draw.text((left, y), line, font=body_face, fill=INK)
            y += 16
        y += 10
    draw.line([(left, height - 34), (width - 20, height - 34)], fill=(222, 226, 230))
    draw.text((left, height - 26), "Tallymar 6 \u00b7 Corvane", font=font("DejaVuSans.ttf", 9), fill=GREY)
    return img


def write_ico(path, sizes):
    """An icon file whose entries are 32-bit BMPs with an AND mask, readable everywhere."""
    entries, images = [], []
    for size in sizes:
        mark = draw_mark(size)
        pixels = mark.load()
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        xor = bytearray()
        for y in range(size - 1, -1, -1):  # bottom-up rows
            for x in range(size):
                r, g, b, a = pixels[x, y]
                xor += bytes((b, g, r, a))
        row_bytes = ((size + 31) // 32) * 4
        and_mask = bytearray()
        for y in range(size - 1, -1, -1):
            row = bytearray(row_bytes)
            for x in range(size):
                if pixels[x, y][3] == 0:
                    row[x // 8] |= 0x80 >> (x % 8)
            and_mask += row
        images.append(header + bytes(xor) + bytes(and_mask))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset))
        offset += len(data)
    with open(path, "wb") as out:
        out.write(struct.pack("<HHH", 0, 1, len(sizes)))
        out.write(b"".join(entries))
        out.write(b"".join(images))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "res", "pictures")
    os.makedirs(out_dir, exist_ok=True)
    page_picture("Welcome to the Tallymar 6 Setup Wizard", WELCOME_TEXT).save(
        os.path.join(out_dir, "welcome.bmp"))
    page_picture("Completing the Tallymar 6 Setup Wizard", COMPLETE_TEXT).save(
        os.path.join(out_dir, "complete.bmp"))
    header = Image.new("RGB", (64, 64), (255, 255, 255))
    header.paste(draw_mark(48, background=(255, 255, 255)), (8, 8))
    header.save(os.path.join(out_dir, "header.bmp"))
    write_ico(os.path.join(out_dir, "setup.ico"), [16, 32, 48])


if __name__ == "__main__":
    main()
