/*!
 * MathJax 3.2.2 (TeX input, SVG output, lite adaptor), bundled into this script.
 * Copyright (c) 2009-2022 The MathJax Consortium
 *
 * Licensed under the Apache License, Version 2.0 (the "License");
 * you may not use this file except in compliance with the License.
 * You may obtain a copy of the License at
 *
 *     http://www.apache.org/licenses/LICENSE-2.0
 *
 * Unless required by applicable law or agreed to in writing, software
 * distributed under the License is distributed on an "AS IS" BASIS,
 * WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either express or implied.
 * See the License for the specific language governing permissions and
 * limitations under the License.
 */
// MathJax's own sources carry that notice in comments the minifier drops, so it is
// restated above in the form esbuild keeps (/*!): the build gathers such notices,
// this one and those of the packages bundled with MathJax, at the end of the script.
// TeX -> SVG for the app's QJSEngine workers. Everything runs without a DOM
// (the lite adaptor), and a formula that does not parse throws instead of
// producing MathJax's red error box, so the app can show its own error.
import {mathjax} from 'mathjax-full/js/mathjax.js';
import {TeX} from 'mathjax-full/js/input/tex.js';
import {SVG} from 'mathjax-full/js/output/svg.js';
import {liteAdaptor} from 'mathjax-full/js/adaptors/liteAdaptor.js';
import {RegisterHTMLHandler} from 'mathjax-full/js/handlers/html.js';
import {FlatAttributes} from './flat_attributes.js';
import 'mathjax-full/js/input/tex/base/BaseConfiguration.js';
import 'mathjax-full/js/input/tex/ams/AmsConfiguration.js';
import 'mathjax-full/js/input/tex/newcommand/NewcommandConfiguration.js';
import 'mathjax-full/js/input/tex/mhchem/MhchemConfiguration.js';
import 'mathjax-full/js/input/tex/boldsymbol/BoldsymbolConfiguration.js';
import 'mathjax-full/js/input/tex/cancel/CancelConfiguration.js';
import 'mathjax-full/js/input/tex/color/ColorConfiguration.js';
import 'mathjax-full/js/input/tex/textmacros/TextMacrosConfiguration.js';
import 'mathjax-full/js/input/tex/mathtools/MathtoolsConfiguration.js';
import 'mathjax-full/js/input/tex/upgreek/UpgreekConfiguration.js';
import 'mathjax-full/js/input/tex/gensymb/GensymbConfiguration.js';
import 'mathjax-full/js/input/tex/amscd/AmsCdConfiguration.js';
import 'mathjax-full/js/input/tex/braket/BraketConfiguration.js';
import 'mathjax-full/js/input/tex/verb/VerbConfiguration.js';
import 'mathjax-full/js/input/tex/enclose/EncloseConfiguration.js';
import 'mathjax-full/js/input/tex/bbox/BboxConfiguration.js';
import 'mathjax-full/js/input/tex/extpfeil/ExtpfeilConfiguration.js';
import 'mathjax-full/js/input/tex/cases/CasesConfiguration.js';
import 'mathjax-full/js/input/tex/centernot/CenternotConfiguration.js';
import 'mathjax-full/js/input/tex/textcomp/TextcompConfiguration.js';

// Every node is made through this module's export, so replacing it here
// reaches them all.
require('mathjax-full/js/core/MmlTree/Attributes.js').Attributes = FlatAttributes;

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);

const tex = new TeX({
  // What each package is for: README.md beside this file.
  packages: ['base', 'ams', 'newcommand', 'mhchem', 'boldsymbol', 'cancel', 'color', 'textmacros',
             'mathtools', 'upgreek', 'gensymb', 'amscd', 'braket', 'verb', 'enclose', 'bbox', 'extpfeil',
             'cases', 'centernot', 'textcomp'],
  formatError(jax, err) { throw err; },
});
const svg = new SVG({fontCache: 'none'});
const html = mathjax.document('', {InputJax: tex, OutputJax: svg});

// Gives {svg: markup} or {error: message}. MathJax throws its own error type,
// which the host engine does not see as an Error, so failures are returned.
globalThis.zorvaneTex2Svg = function (source, display) {
  try {
    const node = html.convert(source, {display: !!display, em: 16, ex: 8, containerWidth: 1280});
    const out = adaptor.innerHTML(node);
    // Errors that slip past formatError still arrive as merror nodes.
    if (out.indexOf('data-mml-node="merror"') >= 0) {
      const title = /<title[^>]*>([^<]*)<\/title>/.exec(out);
      return {error: title ? title[1] : 'TeX error'};
    }
    return {svg: out};
  } catch (err) {
    return {error: String((err && err.message) || err)};
  }
};
globalThis.zorvaneMathJaxVersion = mathjax.version;
