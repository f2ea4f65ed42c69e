# Reads a DEF placement with its LEF macros through KLayout and prints what
# it found, one item a line, in database units:
#   DIE x0 y0 x1 y1
#   COMPONENT name x y ORIENT     (x, y: lower-left of the placed box)
#   PIN x y                       (centre of a block pin's shape, placed)
#   PAD name x y                  (a pin of the design)
# Run as: klayout -b -r klayout_def.py -rd def=FILE.def -rd lef=FILE.lef
import pya

# KLayout's transformation codes 0..7 (r0 r90 r180 r270 m0 m45 m90 m135)
# and the DEF orientations they stand for.
ORIENT = ["N", "W", "S", "E", "FS", "FW", "FN", "FE"]

layout = pya.Layout()
options = pya.LoadLayoutOptions()
config = options.lefdef_config
config.lef_files = [globals()["lef"]]
config.read_lef_with_def = False
config.instance_property_name = "name"
config.produce_cell_outlines = True
layout.read(globals()["def"], options)  # "def" is a Python keyword
top = layout.top_cell()

outline = None
for li in layout.layer_indexes():
    info = layout.get_info(li)
    for shape in top.shapes(li).each():
        if info.name == "OUTLINE":
            outline = shape.bbox()
        elif info.name.endswith(".LABEL") and shape.is_text():
            t = shape.text
            print("PAD %s %d %d" % (t.string, t.x, t.y))
if outline is not None:
    print("DIE %d %d %d %d" % (outline.left, outline.bottom, outline.right, outline.top))

for inst in top.each_inst():
    box = inst.bbox()
    print("COMPONENT %s %d %d %s" % (inst.property("name"), box.left, box.bottom, ORIENT[inst.trans.rot]))
    for li in layout.layer_indexes():
        if not layout.get_info(li).name.endswith(".PIN"):
            continue
        for shape in inst.cell.shapes(li).each():
            c = shape.bbox().transformed(inst.trans).center()
            print("PIN %d %d" % (c.x, c.y))
