-- The GTX PLL settings of the debug core's 7-series transceivers, filled by
-- the IP generation from the transceiver model of the FPGA.
library ieee;
use ieee.std_logic_1164.all;

package zri_gt_family_pkg is
    constant c_PLL_FBDIV        : natural := <PllFbDiv>;
    constant c_PLL_FBDIV_45     : natural := <PllFbDiv45>;
    constant c_PLL_REFCLK_DIV   : natural := <PllRefClkDiv>;
    constant c_TX_CLK25_DIV     : natural := <TxClk25Div>;
    constant c_RX_CLK25_DIV     : natural := <RxClk25Div>;
    constant c_TX_OUT_DIV       : natural := <TxOutDiv>;
    constant c_RX_OUT_DIV       : natural := <RxOutDiv>;
    constant c_QPLL_REFCLK_DIV  : natural := <QPllRefClkDiv>;
    constant c_QPLL_FBDIV       : natural := <QPllFbDiv>;
    constant c_QPLL_CFG         : bit_vector(27 downto 0) := <QPllCfg>;
end package zri_gt_family_pkg;
