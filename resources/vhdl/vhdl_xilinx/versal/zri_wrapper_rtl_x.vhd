--------------------------------------------------------------------------------
-- <InstanceName>_wrapper: the debug IP <InstanceName> for a Versal part in the
-- RTL flow: the core <InstanceName>_core_wrapper with the user's ports and
-- the transceiver link <InstanceName>_gt_wrapper. Generated from
-- versal/zri_wrapper_rtl_x.vhd.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

entity <InstanceName>_wrapper is
   generic (
      g_CHANNELS        : natural := <LinkWidth>;
      g_TXDIFFCTRL_BITS : natural := <c_TXDIFFCTRL_WIDTH>;
      g_RXDATA_BITS     : natural := <GtRxDataWidth>;
      g_TXDATA_BITS     : natural := <GtDataWidth>
   );
   port (
<TriggerAndDataEntity>
<CrossTriggerEntity>
      -- Versal GTY only>
      gt_txdiffctrl_in     : in  std_logic_vector(g_CHANNELS * g_TXDIFFCTRL_BITS - 1 downto 0) := (others => '0');
      gt_txdiffctrl_ovrd   : in  std_logic := '0';
      -- Versal GTY only>
      gt_RefClk_p          : in  std_logic;
      gt_RefClk_n          : in  std_logic;
      gt_RefClkBufOut      : out std_logic;
      gt_RefClkODiv2Out    : out std_logic;
      gt_TX_p              : out std_logic_vector(g_CHANNELS - 1 downto 0);
      gt_TX_n              : out std_logic_vector(g_CHANNELS - 1 downto 0);
      gt_RX_p              : in  std_logic;
      gt_RX_n              : in  std_logic
   );
end entity <InstanceName>_wrapper;

architecture rtl of <InstanceName>_wrapper is
   component <InstanceName>_core_wrapper
      port (
<TriggerAndDataComponent>
<CrossTriggerComponent>
         gt_reset_out         : out std_logic;
         gt_reset_rx_out      : out std_logic;
         gt_reset_tx_out      : out std_logic;
         gt_rate_sel_out      : out std_logic_vector(3 downto 0);
         gt_txdata_out        : out std_logic_vector(g_CHANNELS * g_TXDATA_BITS - 1 downto 0);
         gt_txdiffctrl_out    : out std_logic_vector(g_CHANNELS * g_TXDIFFCTRL_BITS - 1 downto 0);
         gt_rxpd_out          : out std_logic_vector(2 * g_CHANNELS - 1 downto 0);
         gt_rxpolarity_out    : out std_logic_vector(g_CHANNELS - 1 downto 0);
         gt_refclk_in         : in  std_logic;
         gt_initclk_in        : in  std_logic;
         gt_txusrclk_in       : in  std_logic;
         gt_txresetdone_in    : in  std_logic;
         gt_rxusrclk_in       : in  std_logic;
         gt_rxresetdone_in    : in  std_logic;
         gt_rxdata_in         : in  std_logic_vector(g_RXDATA_BITS - 1 downto 0);
         gt_txdiffctrl_in     : in  std_logic_vector(g_CHANNELS * g_TXDIFFCTRL_BITS - 1 downto 0);
         gt_txdiffctrl_ovrd   : in  std_logic
      );
   end component;

   component <InstanceName>_gt_wrapper
      generic (
         g_CHANNELS        : natural;
         g_TXDIFFCTRL_BITS : natural;
         g_RXDATA_BITS     : natural;
         g_TXDATA_BITS     : natural
      );
      port (
         gt_reset_in        : in  std_logic;
         gt_reset_rx_in     : in  std_logic;
         gt_reset_tx_in     : in  std_logic;
         gt_rate_sel_in     : in  std_logic_vector(3 downto 0);
         gt_txdata_in       : in  std_logic_vector(g_CHANNELS * g_TXDATA_BITS - 1 downto 0);
         gt_txdiffctrl_in   : in  std_logic_vector(g_CHANNELS * g_TXDIFFCTRL_BITS - 1 downto 0);
         gt_rxpd_in         : in  std_logic_vector(2 * g_CHANNELS - 1 downto 0);
         gt_rxpolarity_in   : in  std_logic_vector(g_CHANNELS - 1 downto 0);
         gt_initclk_out     : out std_logic;
         gt_txusrclk_out    : out std_logic;
         gt_txresetdone_out : out std_logic;
         gt_rxusrclk_out    : out std_logic;
         gt_rxresetdone_out : out std_logic;
         gt_rxdata_out      : out std_logic_vector(g_RXDATA_BITS - 1 downto 0);
         gtrefclk_in_p      : in  std_logic;
         gtrefclk_in_n      : in  std_logic;
         gtrefclko_out      : out std_logic;
         gtrefclkodiv2_out  : out std_logic;
         gtrefclkbuf_out    : out std_logic;
         gttxp_out          : out std_logic_vector(g_CHANNELS - 1 downto 0);
         gttxn_out          : out std_logic_vector(g_CHANNELS - 1 downto 0);
         gtrxp_in           : in  std_logic;
         gtrxn_in           : in  std_logic
      );
   end component;

   signal gt_reset, gt_reset_rx, gt_reset_tx : std_logic;
   signal gt_rate_sel                       : std_logic_vector(3 downto 0);
   signal gt_txdata                         : std_logic_vector(g_CHANNELS * g_TXDATA_BITS - 1 downto 0);
   signal gt_txdiffctrl                     : std_logic_vector(g_CHANNELS * g_TXDIFFCTRL_BITS - 1 downto 0);
   signal gt_rxpd                           : std_logic_vector(2 * g_CHANNELS - 1 downto 0);
   signal gt_rxpolarity                     : std_logic_vector(g_CHANNELS - 1 downto 0);
   signal gt_refclk, gt_initclk             : std_logic;
   signal gt_txusrclk, gt_txresetdone       : std_logic;
   signal gt_rxusrclk, gt_rxresetdone       : std_logic;
   signal gt_rxdata                         : std_logic_vector(g_RXDATA_BITS - 1 downto 0);
begin

   i_zri_top_core : <InstanceName>_core_wrapper
      port map (
<TriggerAndDataInstance>
<CrossTriggerInstance>
         gt_reset_out         => gt_reset,
         gt_reset_rx_out      => gt_reset_rx,
         gt_reset_tx_out      => gt_reset_tx,
         gt_rate_sel_out      => gt_rate_sel,
         gt_txdata_out        => gt_txdata,
         gt_txdiffctrl_out    => gt_txdiffctrl,
         gt_rxpd_out          => gt_rxpd,
         gt_rxpolarity_out    => gt_rxpolarity,
         -- Versal GTY only>
         gt_txdiffctrl_in     => gt_txdiffctrl_in,
         gt_txdiffctrl_ovrd   => gt_txdiffctrl_ovrd,
         -- Versal GTY only>
         -- Versal GTM only>
         gt_txdiffctrl_in     => (others => '0'),
         gt_txdiffctrl_ovrd   => '0',
         -- Versal GTM only>
         gt_refclk_in         => gt_refclk,
         gt_initclk_in        => gt_initclk,
         gt_txusrclk_in       => gt_txusrclk,
         gt_txresetdone_in    => gt_txresetdone,
         gt_rxusrclk_in       => gt_rxusrclk,
         gt_rxresetdone_in    => gt_rxresetdone,
         gt_rxdata_in         => gt_rxdata
      );

   i_zri_top_gt : <InstanceName>_gt_wrapper
      generic map (
         g_CHANNELS        => g_CHANNELS,
         g_TXDIFFCTRL_BITS => g_TXDIFFCTRL_BITS,
         g_RXDATA_BITS     => g_RXDATA_BITS,
         g_TXDATA_BITS     => g_TXDATA_BITS
      )
      port map (
         gt_reset_in        => gt_reset,
         gt_reset_rx_in     => gt_reset_rx,
         gt_reset_tx_in     => gt_reset_tx,
         gt_rate_sel_in     => gt_rate_sel,
         gt_txdata_in       => gt_txdata,
         gt_txdiffctrl_in   => gt_txdiffctrl,
         gt_rxpd_in         => gt_rxpd,
         gt_rxpolarity_in   => gt_rxpolarity,
         gt_initclk_out     => gt_initclk,
         gt_txusrclk_out    => gt_txusrclk,
         gt_txresetdone_out => gt_txresetdone,
         gt_rxusrclk_out    => gt_rxusrclk,
         gt_rxresetdone_out => gt_rxresetdone,
         gt_rxdata_out      => gt_rxdata,
         gtrefclk_in_p      => gt_RefClk_p,
         gtrefclk_in_n      => gt_RefClk_n,
         gtrefclko_out      => open,
         gtrefclkodiv2_out  => gt_RefClkODiv2Out,
         gtrefclkbuf_out    => gt_refclk,
         gttxp_out          => gt_TX_p,
         gttxn_out          => gt_TX_n,
         gtrxp_in           => gt_RX_p,
         gtrxn_in           => gt_RX_n
      );

   gt_RefClkBufOut <= gt_refclk;

end architecture rtl;
