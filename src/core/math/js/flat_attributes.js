// A node's MathML attributes without a prototype chain per node.
//
// MathJax keeps each node's explicit and inherited attributes in objects that
// inherit from one another. Qt's JavaScript engine walks every object layout
// it has ever made each time an object first serves as a prototype, so that
// cost grows with the engine's age and dominated typesetting. Here the
// class-wide defaults (which do inherit from the math element's globals) are
// made once per node class and shared; the per-node layers are plain objects
// looked up in order.
const INHERIT = '_inherit_';
const sharedDefaults = new Map();

function defaultsFor(defaults, global) {
  let byGlobal = sharedDefaults.get(defaults);
  if (!byGlobal)
    sharedDefaults.set(defaults, byGlobal = new Map());
  let shared = byGlobal.get(global);
  if (!shared) {
    shared = Object.create(global);
    Object.assign(shared, defaults);
    byGlobal.set(global, shared);
  }
  return shared;
}

const own = Object.prototype.hasOwnProperty;

export class FlatAttributes {
  constructor(defaults, global) {
    this.global = global;
    this.defaults = defaultsFor(defaults, global);
    this.inherited = {};
    this.attributes = {};
  }
  set(name, value) { this.attributes[name] = value; }
  setList(list) { Object.assign(this.attributes, list); }
  get(name) {
    let value = own.call(this.attributes, name) ? this.attributes[name] : this.getInherited(name);
    if (value === INHERIT)
      value = this.global[name];
    return value;
  }
  getExplicit(name) { return own.call(this.attributes, name) ? this.attributes[name] : undefined; }
  getList(...names) {
    const values = {};
    for (const name of names)
      values[name] = this.get(name);
    return values;
  }
  setInherited(name, value) { this.inherited[name] = value; }
  getInherited(name) { return own.call(this.inherited, name) ? this.inherited[name] : this.defaults[name]; }
  getDefault(name) { return this.defaults[name]; }
  isSet(name) { return own.call(this.attributes, name) || own.call(this.inherited, name); }
  hasDefault(name) { return name in this.defaults; }
  getExplicitNames() { return Object.keys(this.attributes); }
  getInheritedNames() { return Object.keys(this.inherited); }
  getDefaultNames() { return Object.keys(this.defaults); }
  getGlobalNames() { return Object.keys(this.global); }
  getAllAttributes() { return this.attributes; }
  getAllInherited() { return this.inherited; }
  getAllDefaults() { return this.defaults; }
  getAllGlobals() { return this.global; }
}
